// kit-page: starts as siteshell does on a bundle, with one kit page as the root of the
// navigation controller instead of the configured root page: the way code that embeds the
// shell shows the kit's page.
//
//     kit-page [options] [--cookie NAME=VALUE]... [--post BODY] [--cookie-storage] URL
//
// --cookie makes the page with the cookies in its request's "Cookie" header, --post with a POST
// of the body to the address, --cookie-storage has the page add the stored cookies of the host.
// The page's load failures are written to the log.
#include "app/AppDelegate.h"
#include "app/Launch.h"
#include "base/Log.h"
#include "ui/Runtime.h"
#include "web/kit/WKWebView+CookiesManager.h"
#include "web/kit/ZBNWebViewController.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct KitPageOptions {
    std::string url;
    base::Json cookies = base::Json::object();
    std::optional<std::string> postBody;
    bool useCookieStorage { false };
};

KitPageOptions& kitPage()
{
    static KitPageOptions options;
    return options;
}

// A cookie name is a token; a value holds no white space, quote, comma, semicolon or backslash.
bool isTokenChar(char c)
{
    return c > 0x20 && c < 0x7f && std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

bool isCookieValueChar(char c)
{
    return c > 0x20 && c < 0x7f && c != '"' && c != ',' && c != ';' && c != '\\';
}

bool applyCookie(std::string_view value, commandline::LaunchOptions&, std::string&)
{
    auto equals = value.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return false;
    auto name = value.substr(0, equals);
    auto text = value.substr(equals + 1);
    if (!std::all_of(name.begin(), name.end(), isTokenChar) || !std::all_of(text.begin(), text.end(), isCookieValueChar))
        return false;
    auto& cookies = kitPage().cookies;
    if (cookies.contains(std::string(name)))
        return false;
    cookies[std::string(name)] = std::string(text);
    return true;
}

bool applyPost(std::string_view value, commandline::LaunchOptions&, std::string&)
{
    if (kitPage().postBody)
        return false;
    kitPage().postBody = std::string(value);
    return true;
}

bool applyCookieStorage(std::string_view, commandline::LaunchOptions&, std::string&)
{
    kitPage().useCookieStorage = true;
    return true;
}

bool hasSchemeIgnoringCase(std::string_view url, std::string_view scheme)
{
    return url.size() > scheme.size() && url[scheme.size()] == ':'
        && std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// The address: a scheme, a colon and something after it, with no white space. A script
// address is no page to show: it is refused as an address without a scheme is.
bool applyURL(std::string_view value, commandline::LaunchOptions&)
{
    if (!kitPage().url.empty() || !commandline::isURLWithScheme(value) || hasSchemeIgnoringCase(value, "javascript"))
        return false;
    if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return false;
    kitPage().url = std::string(value);
    return true;
}

std::string checkOptions()
{
    const auto& options = kitPage();
    if (options.url.empty())
        return "a URL is needed";
    // Only a web address takes a POST; the page would find no way to send it.
    if (options.postBody && !hasSchemeIgnoringCase(options.url, "http") && !hasSchemeIgnoringCase(options.url, "https"))
        return "--post needs an http or https URL, not \"" + options.url + "\"";
    return {};
}

const std::vector<commandline::Option>& optionTable()
{
    static const std::vector<commandline::Option> table = [] {
        std::vector<commandline::Option> rows;
        // The launch options of siteshell, as siteshell reads them.
        for (auto name : { "--bundle", "--screenshot", "--idiom", "--ios", "--screen", "--safe-area-bottom" }) {
            if (auto* row = commandline::option(name))
                rows.push_back(*row);
        }
        rows.push_back({ "--cookie", "NAME=VALUE", applyCookie, "NAME=VALUE, a cookie name and value, each name once",
            "send the cookie in the first request's Cookie header (repeatable)" });
        rows.push_back({ "--post", "BODY", applyPost, "the body of the POST, given once",
            "make the first request a POST of BODY" });
        rows.push_back({ "--cookie-storage", "", applyCookieStorage, "",
            "add the stored cookies of the address's host to the first request" });
        return rows;
    }();
    return table;
}

const commandline::Program& program()
{
    static const commandline::Program program { "kit-page", "[options] [--cookie NAME=VALUE]... [--post BODY] [--cookie-storage] URL",
        optionTable(), applyURL, "one URL with a scheme, such as http://127.0.0.1:8000/" };
    return program;
}

// Writes the page's failed loads to the log.
class LoadLog final : public ZBNWebViewControllerDelegate {
public:
    void didFailLoadWithError(ZBNWebViewController&, const wk::Error& error) override
    {
        base::log("kit-page: load failed: " + std::to_string(error.code) + " " + error.description);
    }
};

// The application delegate of siteshell, with the kit page as its root page.
class KitPageAppDelegate final : public AppDelegate {
public:
    std::shared_ptr<ui::ViewController> rootPage() override
    {
        const auto& options = kitPage();
        std::shared_ptr<ZBNWebViewController> page;
        if (options.postBody) {
            auto post = wk::URLRequest::withURL(options.url);
            post.HTTPMethod = "POST";
            post.HTTPBody = std::vector<std::uint8_t>(options.postBody->begin(), options.postBody->end());
            if (!options.cookies.empty())
                post.setValue(WKWebView_CookiesManager::cookieStringWithParam(options.cookies), "Cookie");
            page = ZBNWebViewController::initWithURLRequest(post);
        } else {
            page = ZBNWebViewController::initWithURL(options.url, options.cookies.empty() ? base::Json() : options.cookies);
        }
        page->setUseCookieStorage(options.useCookieStorage);
        page->setDelegate(m_loadLog);
        return page;
    }

private:
    std::shared_ptr<LoadLog> m_loadLog { std::make_shared<LoadLog>() };
};

const bool registered = [] {
    ui::Runtime::registerClass("KitPageAppDelegate", [] { return std::make_shared<KitPageAppDelegate>(); });
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    (void)registered;
    return launch::main(argc, argv, { program(), "KitPageAppDelegate", false, checkOptions });
}
