#include "base/HTTPCookieStorage.h"

#include "base/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace base {

static const std::string httpOnlyPrefix = "#HttpOnly_";
static const std::string cookieFileHeader = "# Netscape HTTP Cookie File\n";

namespace {

    bool isPersistent(const HTTPCookie& cookie, std::int64_t now)
    {
        return cookie.expiresDate > now;
    }

    // A line that reads back as the very same cookie: a field holding a tab or a line break
    // would split into other fields or another line, so such a cookie is not written.
    bool readsBack(const std::string& line)
    {
        HTTPCookie back;
        return line.find_first_of("\r\n") == std::string::npos && HTTPCookie::fromNetscapeLine(line, back) && back.netscapeLine() == line;
    }

    // Replaces the file with the text: a fresh temporary file of our own beside it (mkostemp
    // makes it exclusively, mode 0600), then a rename, so a reader never sees half of it.
    bool replaceFile(const std::filesystem::path& file, const std::string& text)
    {
        std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
        std::vector<char> temporary(pattern.begin(), pattern.end());
        temporary.push_back('\0');
        int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        size_t written = 0;
        int reason = 0;
        while (written < text.size() && !reason) {
            ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                reason = n < 0 ? errno : EIO;
            else
                written += static_cast<size_t>(n);
        }
        ::close(fd);
        if (!reason && ::rename(temporary.data(), file.c_str()) != 0)
            reason = errno;
        if (reason) {
            ::unlink(temporary.data());
            errno = reason; // the write's or the rename's, for the caller's line
            return false;
        }
        return true;
    }

    // The file's text for the persistent cookies among these.
    std::string cookieFileText(const std::vector<HTTPCookie>& cookies)
    {
        auto now = static_cast<std::int64_t>(std::time(nullptr));
        std::string text = cookieFileHeader;
        for (auto& cookie : cookies) {
            if (!isPersistent(cookie, now))
                continue;
            std::string line = cookie.netscapeLine();
            if (readsBack(line))
                text += line + '\n';
        }
        return text;
    }

} // namespace

bool HTTPCookie::sameIdentity(const HTTPCookie& other) const
{
    return name == other.name && domain == other.domain && path == other.path;
}

std::string HTTPCookie::netscapeLine() const
{
    std::string line = isHTTPOnly ? httpOnlyPrefix : std::string();
    line += domain + '\t' + (includesSubdomains ? "TRUE" : "FALSE") + '\t' + path + '\t' + (isSecure ? "TRUE" : "FALSE") + '\t'
        + std::to_string(expiresDate) + '\t' + name + '\t' + value;
    return line;
}

bool HTTPCookie::fromNetscapeLine(const std::string& text, HTTPCookie& cookie)
{
    std::string line = text;
    HTTPCookie parsed;
    if (line.rfind(httpOnlyPrefix, 0) == 0) {
        parsed.isHTTPOnly = true;
        line.erase(0, httpOnlyPrefix.size());
    }
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    if (fields.size() == 6)
        fields.emplace_back(); // an empty value
    if (fields.size() != 7 || fields[0].empty() || fields[0][0] == '#')
        return false;
    parsed.domain = fields[0];
    parsed.includesSubdomains = fields[1] == "TRUE";
    parsed.path = fields[2];
    parsed.isSecure = fields[3] == "TRUE";
    try {
        parsed.expiresDate = std::stoll(fields[4]);
    } catch (...) {
        return false;
    }
    parsed.name = fields[5];
    parsed.value = fields[6];
    cookie = std::move(parsed);
    return true;
}

HTTPCookieStorage& HTTPCookieStorage::sharedHTTPCookieStorage()
{
    static HTTPCookieStorage storage;
    return storage;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const
{
    std::lock_guard lock(m_mutex);
    return m_cookies;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_cookies.begin(), m_cookies.end(), [&](const HTTPCookie& stored) { return stored.sameIdentity(cookie); });
        if (it != m_cookies.end())
            *it = cookie;
        else
            m_cookies.push_back(cookie);
    }
    savePersistentCookies();
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie)
{
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_cookies, [&](const HTTPCookie& stored) { return stored.sameIdentity(cookie); });
    }
    savePersistentCookies();
}

void HTTPCookieStorage::keepPersistentCookiesIn(const std::filesystem::path& file)
{
    std::lock_guard fileLock(m_fileMutex);
    m_file.clear();
    m_writtenText.clear();
    std::error_code error;
    bool exists = std::filesystem::exists(file, error);
    std::ifstream input;
    if (exists) {
        input.open(file);
        if (!input || !std::filesystem::is_regular_file(file, error)) {
            // Not replaced: what it holds may still be read by a later run.
            log("the cookie file " + file.string() + " cannot be read; this run keeps its cookies in memory");
            return;
        }
    }
    auto now = static_cast<std::int64_t>(std::time(nullptr));
    size_t skipped = 0;
    std::vector<HTTPCookie> read;
    std::string line;
    while (input.is_open() && std::getline(input, line)) {
        if (line.empty() || (line[0] == '#' && line.rfind(httpOnlyPrefix, 0) != 0))
            continue;
        HTTPCookie cookie;
        if (!HTTPCookie::fromNetscapeLine(line, cookie) || cookie.name.empty()) {
            ++skipped;
            continue;
        }
        if (isPersistent(cookie, now))
            read.push_back(std::move(cookie));
    }
    if (skipped)
        log("the cookie file " + file.string() + " had " + std::to_string(skipped) + " unreadable lines; they were skipped");
    m_file = file;
    m_writeFailed = false;
    // What is on disk counts as written only when it was read whole; else the next change
    // rewrites it without the lines that could not be read.
    if (exists && !skipped)
        m_writtenText = cookieFileText(read);
    std::lock_guard lock(m_mutex);
    for (auto& cookie : read) {
        if (std::none_of(m_cookies.begin(), m_cookies.end(), [&](const HTTPCookie& held) { return held.sameIdentity(cookie); }))
            m_cookies.push_back(std::move(cookie));
    }
}

std::string HTTPCookieStorage::persistentText() const
{
    std::lock_guard lock(m_mutex);
    return cookieFileText(m_cookies);
}

void HTTPCookieStorage::savePersistentCookies()
{
    std::lock_guard fileLock(m_fileMutex);
    if (m_file.empty())
        return;
    // The client sets every cookie of an answer again, most of them unchanged: only a change of
    // the persistent ones is written.
    std::string text = persistentText();
    if (text == m_writtenText)
        return;
    if (!replaceFile(m_file, text)) {
        // Said once: the client changes cookies often, and each change would say it again.
        if (!m_writeFailed)
            log("the cookie file " + m_file.string() + " cannot be written: " + std::strerror(errno));
        m_writeFailed = true;
        return;
    }
    m_writeFailed = false;
    m_writtenText = std::move(text);
}

} // namespace base
