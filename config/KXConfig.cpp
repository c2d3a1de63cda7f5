#include "config/KXConfig.h"

#include "config/HexColor.h"
#include "config/KXTools.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/UTF8.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<KXConfig>& sharedSlot()
{
    static std::optional<KXConfig> config;
    return config;
}

// Why a bundle's configuration cannot be used, for the one line the process ends with.
[[noreturn]] void endProcess(const std::string& reason)
{
    std::string bundle = base::Bundle::mainBundle().bundlePath().string();
    std::fprintf(stderr, "siteshell: bundle %s: %s\n", bundle.c_str(), reason.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

// Reads the bundle's configuration, or ends the process. The process is ended with a failure
// status and a line naming the bundle and the fault, so whoever started it can tell a broken
// bundle from a normal exit.
KXConfig readOrExit()
{
    // The file is examined before it is read, so that a folder, a FIFO or a link loop in its
    // place is named for what it is (and a FIFO never blocks the launch).
    auto path = base::Bundle::mainBundle().bundlePath() / "config.json";
    auto read = base::readRegularFile(path, KXConfig::maximumFileSize);
    if (auto* problem = std::get_if<base::FileReadProblem>(&read)) {
        if (problem->kind == base::FileReadProblem::Kind::Missing)
            endProcess("no configuration file config.json");
        endProcess("configuration file " + path.string() + " " + problem->message);
    }
    const auto& text = std::get<std::string>(read);
    auto config = KXConfig::fromText(text);
    if (!config)
        endProcess("configuration file " + path.string() + " holds no JSON object, packed or plain" + KXConfig::plainJSONFault(text));
    return std::move(*config);
}

void warnAboutColours(const base::Json& object)
{
    // A colour is read as its hexadecimal digits, so a colour name or a short form reads as
    // another colour without any fault: say which key was read as what.
    static constexpr const char* colourKeys[] = { "titleColor", "actionBarColor", "loadingAnimationColor", "statusBarColor",
        "menuBackgroundColor", "menuTextColor", "menuPressedTextColor", "sideBarBackgroundColor", "sideBarTextAndIconColor",
        "guideEnterMainPageButtonColor" };
    for (const char* key : colourKeys) {
        const base::Json& value = base::json::member(object, key);
        if (value.is_null() || (value.is_string() && isSixDigitHexColor(value.get_ref<const std::string&>())))
            continue;
        base::log(std::string("KXConfig: ") + key + " " + value.dump() + " is no hexadecimal colour #RRGGBB; read as " + hexText(HexColor(value)));
    }
}

} // namespace

std::string KXConfig::plainJSONFault(const std::string& text)
{
    if (auto fault = base::json::syntaxFault(text); !fault.empty())
        return " (as JSON: " + fault + ")";
    if (auto parsed = base::json::parse(text); parsed && !parsed->is_object())
        return std::string(" (as JSON: the top level is ") + parsed->type_name() + ", not an object)";
    return {};
}

bool KXConfig::isPackedText(const std::string& text)
{
    auto packed = KXTools::dictionaryWithJsonString(KXTools::stringFromHexString(KXTools::dealWithIndexString(text)));
    return packed && packed->is_object();
}

const KXConfig& KXConfig::sharedInstance()
{
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot)
        slot = readOrExit();
    return *slot;
}

void KXConfig::setSharedInstance(std::optional<KXConfig> config)
{
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(config);
}

std::optional<KXConfig> KXConfig::fromText(const std::optional<std::string>& text)
{
    // The packed form first, on the file read as UTF-8 text: bytes that are no UTF-8 give no
    // text, so the packed attempt yields nothing and only the plain attempt reads them. A
    // packed text that decodes to anything but an object counts as nothing as well.
    std::optional<std::string> utf8Text;
    if (text && base::isValidUTF8(*text))
        utf8Text = text;
    auto packed = KXTools::dictionaryWithJsonString(KXTools::stringFromHexString(KXTools::dealWithIndexString(utf8Text)));
    if (packed && packed->is_object())
        return fromObject(*packed);
    if (!text)
        return std::nullopt;
    auto plain = base::json::parse(*text);
    // A top-level value that is not an object (an array, a number) is no configuration.
    if (!plain || !plain->is_object())
        return std::nullopt;
    return fromObject(*plain);
}

KXConfig KXConfig::fromObject(const base::Json& object)
{
    using namespace base::json;
    KXConfig config;
    // Strings and arrays are stored as they are, whatever their type; a BOOL or integer key
    // holding an array or an object reads as NO or 0, like any value with no boolean or
    // numeric reading.
#define KX_STRING(key, name, setter) config.m_##name = member(object, key);
#define KX_ARRAY(key, name, setter) KX_STRING(key, name, setter)
#define KX_BOOL(key, name, setter) config.m_##name = boolValue(member(object, key));
#define KX_INT(key, name, setter) config.m_##name = intValue(member(object, key));
#include "config/KXConfigKeys.def"
#undef KX_STRING
#undef KX_ARRAY
#undef KX_BOOL
#undef KX_INT
    // Every guide page is a named image and a view: a count beyond any real guide would only
    // build names without end.
    if (config.m_guidePageCount > maximumGuidePageCount) {
        base::log("KXConfig: guide " + std::to_string(config.m_guidePageCount) + " is above the most pages shown, "
            + std::to_string(maximumGuidePageCount));
        config.m_guidePageCount = maximumGuidePageCount;
    }
    warnAboutColours(object);
    return config;
}

std::string KXConfig::pageTitle() const
{
    if (auto title = base::json::string(m_titleBarText))
        return *title;
    return base::json::stringOr(m_appName);
}

void KXConfig::initJSONFromFile()
{
    auto path = base::Bundle::mainBundle().pathForResource("config", "json");
    std::optional<base::Json> parsed;
    if (path) {
        if (auto text = base::readFile(*path))
            parsed = base::json::parse(*text);
    }
    // The configuration carries service keys: say what was read, not its content.
    base::log("current dict " + std::string(parsed && parsed->is_object() ? std::to_string(parsed->size()) + " keys" : "(null)"));
}
