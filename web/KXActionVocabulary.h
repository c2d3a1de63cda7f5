#pragma once

// The action vocabulary of the configured items, as one table. A row is one action word with one
// handler: the selector name the handler is reached by, the member it runs, and the places that
// accept the word with that handler (the two sides of the navigation bar, the tool bar, the side
// menus). The tool-bar and side-menu dispatchers, the navigation-bar item builder and the
// registration of the handlers by name all read the table, so a word or a place is changed in
// one row. What a place does with a word it has no row for is its own fallback: the navigation
// bar makes no item, the tool bar sends urlButtonClicked:, a side menu opens or loads the string.
//
// The rows are a template over the class that serves the handlers (the pages' chrome, or a page
// of a test); where a page differs, it says so as data of its vocabulary (how the text after
// "@systemBrowser|" becomes the address the system opens).
#include "ui/Runtime.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class ActionPlace : unsigned {
    None = 0,
    LeftBar = 1 << 0,
    RightBar = 1 << 1,
    ToolBar = 1 << 2,
    SideMenu = 1 << 3,
};

constexpr ActionPlace operator|(ActionPlace a, ActionPlace b)
{
    return static_cast<ActionPlace>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr bool acceptsAt(ActionPlace places, ActionPlace place)
{
    return (static_cast<unsigned>(places) & static_cast<unsigned>(place)) != 0;
}

template <typename Page>
struct ActionRow {
    using Handler = void (Page::*)(ui::Object* sender);

    // The action word; empty for a handler that is only reached by its name.
    std::string_view action;
    // The handler's name. Empty, with no handler, for a word that a place accepts to do nothing.
    std::string_view selector;
    Handler handler;
    ActionPlace places;
};

// Every handler of the vocabulary, with the words and places of the item actions. Exact,
// case-sensitive words; "@systemBrowser|" and plain addresses have no row, since they are the
// places' fallbacks.
template <typename Page>
constexpr auto actionRows()
{
    using Row = ActionRow<Page>;
    constexpr auto bothBars = ActionPlace::LeftBar | ActionPlace::RightBar;
    constexpr auto toolBarAndMenu = ActionPlace::ToolBar | ActionPlace::SideMenu;
    constexpr auto everywhere = bothBars | toolBarAndMenu;
    return std::array {
        Row { "@home", "mainButtonClicked:", &Page::mainButtonClicked, toolBarAndMenu },
        Row { "@home", "kxRightBarItemClicked:", &Page::kxRightBarItemClicked, ActionPlace::RightBar },
        Row { "@back", "backwardButtonClicked:", &Page::backwardButtonClicked, toolBarAndMenu },
        Row { "@back", "kxNavBackBarItemClicked:", &Page::kxNavBackBarItemClicked, ActionPlace::LeftBar },
        Row { "@forward", "forwardButtonClicked:", &Page::forwardButtonClicked, toolBarAndMenu },
        Row { "@refresh", "refreshButtonClicked:", &Page::refreshButtonClicked, everywhere },
        Row { "@share|app", "kxShareBarItemClicked:", &Page::kxShareBarItemClicked, everywhere },
        Row { "@share|system", "kxSystemShareBarItemClicked:", &Page::kxSystemShareBarItemClicked, everywhere },
        Row { "@scan", "kxScanBarItemClicked:", &Page::kxScanBarItemClicked, everywhere },
        Row { "@clearCache", "clearCacheBarItemClicked:", &Page::clearCacheBarItemClicked, toolBarAndMenu },
        Row { "@sideBar", "kxSideBarItemClicked:", &Page::kxSideBarItemClicked, ActionPlace::LeftBar },
        Row { "@sideBar", "kxRightSideBarItemClicked:", &Page::kxRightSideBarItemClicked, ActionPlace::RightBar },
        // A side-menu row with "@exit" does nothing; the tool bar loads it like any other string.
        Row { "@exit", {}, nullptr, ActionPlace::SideMenu },
        // The tool bar's fallback, and two handlers no item reaches but by name.
        Row { {}, "urlButtonClicked:", &Page::urlButtonClicked, ActionPlace::None },
        Row { {}, "settingButtonClicked:", &Page::settingButtonClicked, ActionPlace::None },
        Row { {}, "openURLWithSystemBrowserBarItemClicked:", &Page::openURLWithSystemBrowserBarItemClicked, ActionPlace::None },
    };
}

template <typename Page>
struct ActionVocabulary {
    std::span<const ActionRow<Page>> rows;
    // The address the system opens for the text after "@systemBrowser|"; nothing opens nothing.
    std::optional<std::string> (*systemBrowserAddress)(std::string_view text);

    static constexpr std::string_view systemBrowserPrefix = "@systemBrowser|";
    static constexpr std::string_view toolBarFallback = "urlButtonClicked:";

    // The row that gives the word its handler at the place; null when the place has none.
    const ActionRow<Page>* row(std::string_view action, ActionPlace place) const
    {
        for (const auto& row : rows) {
            if (!row.action.empty() && row.action == action && acceptsAt(row.places, place))
                return &row;
        }
        return nullptr;
    }

    // The handler name of a tool-bar button for the word.
    std::string_view toolBarSelector(std::string_view action) const
    {
        auto* found = row(action, ActionPlace::ToolBar);
        return found ? found->selector : toolBarFallback;
    }

    // Whether the string asks for the system to open an address, and that address: nothing for
    // any other string, and nothing when the text after the prefix gives no address.
    bool isSystemBrowserAction(std::string_view action) const { return action.starts_with(systemBrowserPrefix); }
    std::optional<std::string> systemBrowserAddressOf(std::string_view action) const
    {
        if (!isSystemBrowserAction(action))
            return std::nullopt;
        return systemBrowserAddress(action.substr(systemBrowserPrefix.size()));
    }

    // Registers every handler by its selector name for targets of the page class, and tells
    // whether every row's selector resolves to the row's own member: false when a row names a
    // selector without a member or a member without a selector, or one selector stands for two
    // members.
    bool registerHandlers() const
    {
        return registerHandlersOn<Page>([](Page& page) -> Page& { return page; });
    }

    // The same for targets of the class Target, each handler run on the Page that `pageOf` finds
    // for the target (a page's chrome, which serves the handlers for it).
    template <typename Target, typename PageOf>
    bool registerHandlersOn(PageOf pageOf) const
    {
        auto isTarget = [](ui::Object& target) { return dynamic_cast<Target*>(&target) != nullptr; };
        bool resolves = true;
        for (std::size_t index = 0; index < rows.size(); ++index) {
            const auto& row = rows[index];
            if (row.selector.empty()) {
                resolves = resolves && !row.handler;
                continue;
            }
            if (!row.handler) {
                resolves = false;
                continue;
            }
            const ActionRow<Page>* first = &row;
            for (std::size_t earlier = 0; earlier < index; ++earlier) {
                if (rows[earlier].selector == row.selector) {
                    first = &rows[earlier];
                    break;
                }
            }
            if (first != &row) {
                resolves = resolves && first->handler == row.handler;
                continue;
            }
            ui::Runtime::registerAction(std::string(row.selector), isTarget, [handler = row.handler, pageOf](ui::Object& target, ui::Object* sender) {
                (pageOf(dynamic_cast<Target&>(target)).*handler)(sender);
            });
        }
        return resolves;
    }
};

// The base page reads the text after "@systemBrowser|" as the address, unchanged.
inline std::optional<std::string> systemBrowserAddressAsWritten(std::string_view text)
{
    return std::string(text);
}
