/*
 * Finds resources inside a bundle folder, reads whole files under a size bound while refusing
 * anything that is not a regular file, and turns an XML property list into JSON. The main bundle
 * is made on first use from the current working directory unless setMainBundle installs a root
 * first. infoDictionary locates Info.plist through pathForResource, reads it with readRegularFile
 * under maximumPropertyListSize, parses it with the property-list reader and caches the outcome.
 * The reader walks the text with one position and recurses once per nested dict or array, up to
 * json::maximumDepth.
 */
#include "base/Bundle.h"

#include "base/Log.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

// The one slot behind mainBundle and setMainBundle; it stays empty until one of them is first
// called.
static std::unique_ptr<Bundle>& mainInstance()
{
    static std::unique_ptr<Bundle> bundle;
    return bundle;
}

Bundle& Bundle::mainBundle()
{
    auto& bundle = mainInstance();
    // The working directory at the first call becomes the root; a later setMainBundle replaces
    // this instance.
    if (!bundle)
        bundle = std::make_unique<Bundle>(std::filesystem::current_path());
    return *bundle;
}

void Bundle::setMainBundle(std::filesystem::path root)
{
    mainInstance() = std::make_unique<Bundle>(std::move(root));
}

Bundle::Bundle(std::filesystem::path root)
    : m_root(std::move(root))
{
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type) const
{
    if (name.empty())
        return std::nullopt;
    // The dot is added only for a non-empty type: ("Info", "plist") gives "Info.plist", ("logo",
    // "") gives "logo".
    std::filesystem::path relative(std::string(name) + (type.empty() ? "" : "." + std::string(type)));
    // Joining an absolute path with operator/ would discard m_root entirely, so such names are
    // refused before the join.
    if (relative.is_absolute())
        return std::nullopt;
    // Any ".." component is refused wherever it appears, e.g. "img/../../x".
    for (auto& part : relative) {
        if (part == "..")
            return std::nullopt;
    }
    auto path = m_root / relative;
    // The error_code overload makes a missing or unreadable path return false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

const Json& Bundle::infoDictionary() const
{
    // Filled once per Bundle; a failed read or parse is cached as the empty object too, so it is
    // not retried on later calls.
    if (!m_info) {
        m_info = Json::object();
        if (auto path = pathForResource("Info", "plist")) {
            auto read = readRegularFile(*path, maximumPropertyListSize);
            if (auto* problem = std::get_if<FileReadProblem>(&read))
                log("Bundle: Info.plist " + problem->message);
            else {
                auto parsed = parsePropertyList(std::get<std::string>(read));
                // Only a dict at the top becomes the info dictionary; an array or a single value
                // is rejected.
                if (parsed && parsed->is_object())
                    m_info = *parsed;
                else
                    log("Bundle: Info.plist is not a property list");
            }
        }
    }
    return *m_info;
}

Json Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    return json::member(infoDictionary(), key);
}

std::string Bundle::bundleIdentifier() const
{
    return json::stringOr(objectForInfoDictionaryKey("CFBundleIdentifier"));
}

std::variant<std::string, FileReadProblem> readRegularFile(const std::filesystem::path& path, size_t maximumBytes)
{
    using Kind = FileReadProblem::Kind;
    // O_NONBLOCK makes opening a FIFO with no writer return at once instead of waiting, and the
    // fstat check below then refuses it; O_CLOEXEC keeps the descriptor out of child processes.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        // ENOTDIR means a component of the path is not a folder, e.g. "a.txt/b".
        if (error == ENOENT || error == ENOTDIR)
            return FileReadProblem { Kind::Missing, "does not exist" };
        if (error == ELOOP)
            return FileReadProblem { Kind::NotAFile, "is a symbolic link loop" };
        return FileReadProblem { Kind::Unreadable, std::string("cannot be opened: ") + std::strerror(error) };
    }
    struct stat info { };
    // Checking the open descriptor tests the file actually opened. If fstat itself fails, info
    // stays zeroed, and a mode of 0 matches none of the tests below, giving "is not a regular
    // file".
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        const char* what = S_ISDIR(info.st_mode) ? "is a directory" : S_ISFIFO(info.st_mode) ? "is a FIFO, not a file"
            : S_ISSOCK(info.st_mode)                                                         ? "is a socket, not a file"
            : (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))                               ? "is a device, not a file"
                                                                                             : "is not a regular file";
        return FileReadProblem { Kind::NotAFile, what };
    }
    auto tooLarge = [&] { return FileReadProblem { Kind::TooLarge, "is larger than " + std::to_string(maximumBytes) + " bytes" }; };
    // st_size is signed; for a regular file it is never negative, so the cast keeps its value.
    if (static_cast<std::uint64_t>(info.st_size) > maximumBytes) {
        ::close(fd);
        return tooLarge();
    }
    std::string text;
    // After the check above this reserve is at most maximumBytes.
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return FileReadProblem { Kind::Unreadable, std::string("cannot be read: ") + std::strerror(error) };
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same bound.
        if (text.size() + static_cast<size_t>(n) > maximumBytes) {
            ::close(fd);
            return tooLarge();
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

std::optional<std::string> readFile(const std::filesystem::path& path, size_t maximumBytes)
{
    // The reason is dropped here; callers that need the message use readRegularFile.
    auto result = readRegularFile(path, maximumBytes);
    if (auto* text = std::get_if<std::string>(&result))
        return std::move(*text);
    return std::nullopt;
}

namespace {

    // A small reader for the XML subset that property lists use.
    class PlistReader {
    public:
        explicit PlistReader(std::string_view text)
            : m_text(text)
        {
        }

        std::optional<Json> read()
        {
            skipProlog();
            auto tag = nextTag();
            // The root must be a plist element; its attributes are ignored, and nothing after its
            // single value is checked.
            if (!tag || tag->name != "plist")
                return std::nullopt;
            // An empty <plist/> reads as an empty object.
            if (tag->selfClosing)
                return Json::object();
            auto value = readValue(0);
            if (!value)
                return std::nullopt;
            return value;
        }

    private:
        struct Tag {
            std::string name;
            bool closing { false };
            bool selfClosing { false };
        };

        void skipSpace()
        {
            while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
                ++m_pos;
        }

        void skipProlog()
        {
            for (;;) {
                skipSpace();
                // The order matters: "<!--" also begins with "<!", so testing "<!" first would end
                // a comment at its first '>'. An unterminated item moves to the end, and nextTag
                // then finds nothing.
                if (m_text.substr(m_pos, 2) == "<?") {
                    auto end = m_text.find("?>", m_pos);
                    m_pos = end == std::string_view::npos ? m_text.size() : end + 2;
                } else if (m_text.substr(m_pos, 4) == "<!--") {
                    auto end = m_text.find("-->", m_pos);
                    m_pos = end == std::string_view::npos ? m_text.size() : end + 3;
                } else if (m_text.substr(m_pos, 2) == "<!") {
                    auto end = m_text.find('>', m_pos);
                    m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
                } else {
                    return;
                }
            }
        }

        std::optional<Tag> nextTag()
        {
            // Skipping the prolog here also lets comments appear between any two elements.
            skipProlog();
            if (m_pos >= m_text.size() || m_text[m_pos] != '<')
                return std::nullopt;
            auto end = m_text.find('>', m_pos);
            if (end == std::string_view::npos)
                return std::nullopt;
            // The tag runs to the first '>', so a '>' inside an attribute value ends it early.
            std::string_view body = m_text.substr(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            Tag tag;
            // "</dict>" sets closing with name dict; "<true/>" sets selfClosing with name true.
            if (!body.empty() && body.front() == '/') {
                tag.closing = true;
                body.remove_prefix(1);
            }
            if (!body.empty() && body.back() == '/') {
                tag.selfClosing = true;
                body.remove_suffix(1);
            }
            size_t nameEnd = 0;
            while (nameEnd < body.size() && !std::isspace(static_cast<unsigned char>(body[nameEnd])))
                ++nameEnd;
            tag.name = std::string(body.substr(0, nameEnd));
            return tag;
        }

        std::optional<std::string> readText(const std::string& name)
        {
            // The raw text runs to the first "</" followed by the name, so markup inside a value
            // is kept as text.
            auto end = m_text.find("</" + name, m_pos);
            if (end == std::string_view::npos)
                return std::nullopt;
            std::string raw(m_text.substr(m_pos, end - m_pos));
            // The position moves past the closing tag's '>'.
            m_pos = m_text.find('>', end);
            if (m_pos == std::string_view::npos)
                return std::nullopt;
            ++m_pos;
            return unescape(raw);
        }

        // Only these five entities are replaced, in one pass: "a&amp;lt;" becomes "a&lt;", because
        // the index skips the whole entity it replaced. Numeric references stay as written.
        static std::string unescape(const std::string& raw)
        {
            static const std::pair<std::string_view, char> entities[] = {
                { "&amp;", '&' },
                { "&lt;", '<' },
                { "&gt;", '>' },
                { "&quot;", '"' },
                { "&apos;", '\'' },
            };
            std::string out;
            for (size_t i = 0; i < raw.size();) {
                bool replaced = false;
                if (raw[i] == '&') {
                    for (auto& [entity, c] : entities) {
                        if (raw.compare(i, entity.size(), entity) == 0) {
                            out += c;
                            i += entity.size();
                            replaced = true;
                            break;
                        }
                    }
                }
                if (!replaced)
                    out += raw[i++];
            }
            return out;
        }

        std::optional<Json> readValue(size_t depth)
        {
            // Each level of nesting is a level of recursion here.
            if (depth >= json::maximumDepth)
                return std::nullopt;
            auto tag = nextTag();
            if (!tag || tag->closing)
                return std::nullopt;
            const auto& name = tag->name;
            if (name == "true" || name == "false") {
                // A true or false that is not self-closing consumes the next tag as its end tag.
                if (!tag->selfClosing && !nextTag())
                    return std::nullopt;
                return Json(name == "true");
            }
            if (name == "dict") {
                Json object = Json::object();
                if (tag->selfClosing)
                    return object;
                for (;;) {
                    auto keyTag = nextTag();
                    if (!keyTag)
                        return std::nullopt;
                    if (keyTag->closing && keyTag->name == "dict")
                        return object;
                    // A dict body alternates key and value; anything other than <key> or </dict>
                    // rejects the whole list.
                    if (keyTag->name != "key")
                        return std::nullopt;
                    auto key = readText("key");
                    if (!key)
                        return std::nullopt;
                    auto value = readValue(depth + 1);
                    if (!value)
                        return std::nullopt;
                    // A repeated key keeps its last value.
                    object[*key] = std::move(*value);
                }
            }
            if (name == "array") {
                Json array = Json::array();
                if (tag->selfClosing)
                    return array;
                for (;;) {
                    // The look-ahead tag is read only to spot </array>; otherwise the position is
                    // rewound so readValue sees the element's opening tag.
                    size_t mark = m_pos;
                    auto next = nextTag();
                    if (!next)
                        return std::nullopt;
                    if (next->closing && next->name == "array")
                        return array;
                    m_pos = mark;
                    auto value = readValue(depth + 1);
                    if (!value)
                        return std::nullopt;
                    array.push_back(std::move(*value));
                }
            }
            if (name == "string" || name == "data" || name == "date" || name == "integer" || name == "real") {
                // <string/> gives an empty string; the other kinds here give 0.
                if (tag->selfClosing)
                    return name == "string" ? Json("") : Json(0);
                auto text = readText(name);
                if (!text)
                    return std::nullopt;
                if (name == "integer") {
                    try {
                        // std::stoll reads leading digits only: "42abc" gives 42, while "abc" or
                        // an out-of-range number throws and gives 0.
                        return Json(std::stoll(*text));
                    } catch (...) {
                        return Json(0);
                    }
                }
                if (name == "real") {
                    try {
                        return Json(std::stod(*text));
                    } catch (...) {
                        return Json(0.0);
                    }
                }
                // data and date are kept as their text, not decoded.
                return Json(*text);
            }
            // Any other element name rejects the whole list.
            return std::nullopt;
        }

        // A view only: the caller's text must outlive the reader.
        std::string_view m_text;
        size_t m_pos { 0 };
    };

} // namespace

std::optional<Json> parsePropertyList(std::string_view xml)
{
    // A fresh reader per call, so no position is shared between parses.
    return PlistReader(xml).read();
}

} // namespace base
