// The shared cookie storage's file: the persistent cookies of one run read back by the next, in
// a folder of the test's own.
#include "base/HTTPCookieStorage.h"
#include "common/CapturedLog.h"
#include "common/CaseName.h"
#include "common/ScratchFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

using base::HTTPCookie;
using base::HTTPCookieStorage;

constexpr std::int64_t future = 4102444800; // 2100
constexpr std::int64_t past = 1000000000; // 2001

// The cookie lines of the file, comments and blank lines left out; none when there is no file.
std::vector<std::string> cookieLines(const std::filesystem::path& file)
{
    // A missing file leaves the stream failed, so the loop never runs and no lines are returned.
    std::vector<std::string> lines;
    std::ifstream input(file);
    std::string line;
    while (std::getline(input, line)) {
        // Lines starting with #HttpOnly_ are cookie lines of the Netscape format despite the '#';
        // rfind at position 0 tests for that prefix.
        if (!line.empty() && (line[0] != '#' || line.rfind("#HttpOnly_", 0) == 0))
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> linesOf(const std::vector<HTTPCookie>& cookies)
{
    std::vector<std::string> lines;
    for (auto& cookie : cookies)
        lines.push_back(cookie.netscapeLine());
    return lines;
}

// What a later run holds once it has read the file.
std::vector<std::string> readByNextRun(const std::filesystem::path& file)
{
    // A fresh storage reads the file when it is pointed at it, as a later run would.
    HTTPCookieStorage next;
    next.keepPersistentCookiesIn(file);
    return linesOf(next.cookies());
}

// remove true means the cookie is deleted; false means it is set.
struct Step {
    bool remove;
    HTTPCookie cookie;
};

Step add(HTTPCookie cookie) { return { false, std::move(cookie) }; }
Step drop(HTTPCookie cookie) { return { true, std::move(cookie) }; }

struct CookieFileCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> saved; // the file's cookie lines afterwards, in order
};

// The three flags all true show in the line as the #HttpOnly_ prefix and the two TRUE columns; the
// leading dot of the domain goes with the first TRUE.
const HTTPCookie signIn { "sid", "s3cret", ".shop.test", "/account", future, true, true, true };
const HTTPCookie theme { "theme", "dark", "shop.test", "/", future, false, false, false };
const std::string signInLine = "#HttpOnly_.shop.test\tTRUE\t/account\tTRUE\t4102444800\tsid\ts3cret";
const std::string themeLine = "shop.test\tFALSE\t/\tFALSE\t4102444800\ttheme\tdark";

// Returns a changed copy; an expiry of 0 makes a session cookie, which the SessionNotSaved case
// shows is never written.
HTTPCookie with(HTTPCookie cookie, std::string value, std::int64_t expiresDate)
{
    cookie.value = std::move(value);
    cookie.expiresDate = expiresDate;
    return cookie;
}

// Only persistent, unexpired cookies reach the file; setting the same cookie again replaces its
// line, and turning it into a session or expired cookie removes it. A value holding a line break
// that would add a forged line, or a name with a tab, is not written at all.
const CookieFileCase cookieFileCases[] = {
    { "PersistentWithEveryField", { add(signIn), add(theme) }, { signInLine, themeLine } },
    { "SessionNotSaved", { add(with(theme, "light", 0)) }, {} },
    { "ExpiredNotSaved", { add(with(theme, "light", past)) }, {} },
    { "ReplacedSavedOnce", { add(theme), add(with(theme, "light", future)) }, { "shop.test\tFALSE\t/\tFALSE\t4102444800\ttheme\tlight" } },
    { "TurnedSessionLeavesTheFile", { add(theme), add(with(theme, "light", 0)) }, {} },
    { "ExpiredBySiteLeavesTheFile", { add(signIn), add(theme), add(with(theme, "", past)) }, { signInLine } },
    { "DeletedGone", { add(signIn), add(theme), drop(signIn) }, { themeLine } },
    { "AllDeletedOneByOne", { add(signIn), add(theme), drop(signIn), drop(theme) }, {} },
    { "LineBreakInValueNotSaved", { add(theme), add({ "x", "1\n.evil.test\tTRUE\t/\tFALSE\t4102444800\tsid\tforged", "shop.test", "/", future }) }, { themeLine } },
    { "TabInNameNotSaved", { add({ "a\tb", "1", "shop.test", "/", future }), add(theme) }, { themeLine } },
};

class CookieFile : public testing::TestWithParam<CookieFileCase> { };

TEST_P(CookieFile, KeepsThePersistentCookiesForTheNextRun)
{
    testsupport::ScratchFolder folder("cookie-file");
    const auto file = folder / "http-cookies.txt";
    {
        HTTPCookieStorage storage;
        storage.keepPersistentCookiesIn(file);
        for (auto& step : GetParam().steps) {
            if (step.remove)
                storage.deleteCookie(step.cookie);
            else
                storage.setCookie(step.cookie);
        }
    }
    EXPECT_EQ(cookieLines(file), GetParam().saved);
    EXPECT_EQ(readByNextRun(file), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(Runs, CookieFile, testing::ValuesIn(cookieFileCases), testsupport::CaseName());

// The client sets every cookie of an answer again: the file is rewritten (a new file renamed
// over it) only when a persistent cookie changed.
TEST(CookieFileWrites, AnUnchangedSetLeavesTheFileAloneAndAChangeReplacesIt)
{
    testsupport::ScratchFolder folder("cookie-file");
    const auto file = folder / "http-cookies.txt";
    HTTPCookieStorage storage;
    storage.keepPersistentCookiesIn(file);
    // Returns the file's inode number: a file renamed over the old one has a new inode, so an
    // unchanged inode shows no rewrite happened.
    auto fileIdentity = [&] {
        struct stat info { };
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return info.st_ino;
    };
    storage.setCookie(theme);
    auto first = fileIdentity();
    storage.setCookie(theme);
    // signIn was never set, so this session copy of it changes nothing persistent, and deleting an
    // absent cookie changes nothing either.
    storage.setCookie(with(signIn, "s", 0));
    storage.deleteCookie({ "absent", "", "shop.test", "/", future });
    EXPECT_EQ(fileIdentity(), first);
    storage.setCookie(with(theme, "light", future));
    EXPECT_NE(fileIdentity(), first);

    HTTPCookieStorage later;
    later.keepPersistentCookiesIn(file);
    // A storage that has just read the file and sets the value already in it must not rewrite the
    // file.
    auto second = fileIdentity();
    later.setCookie(with(theme, "light", future));
    EXPECT_EQ(fileIdentity(), second);
}

TEST(CookieFileWrites, IsReadableByTheUserAlone)
{
    testsupport::ScratchFolder folder("cookie-file");
    const auto file = folder / "http-cookies.txt";
    // With the mask cleared, the file mode seen is the one the storage chose and not one narrowed
    // by the umask; the old mask is restored right after.
    auto previousMask = ::umask(0);
    HTTPCookieStorage storage;
    storage.keepPersistentCookiesIn(file);
    storage.setCookie(signIn);
    ::umask(previousMask);
    struct stat info { };
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // The folder holds the cookie file and nothing else once the write is done.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1) << "no temporary file is left";
}

TEST(CookieFileReading, SkipsBadLinesKeepsTheGoodOnesAndSaysHowManyWithoutValues)
{
    testsupport::ScratchFolder folder("cookie-file");
    const auto file = folder / "http-cookies.txt";
    // Among the lines after the header, the no-tab line, the three-field line, the non-numeric
    // expiry and the binary junk are the 4 unreadable ones; the expired "old" cookie is dropped
    // without being counted, and the final theme line still counts though it lacks a line break.
    std::ofstream(file, std::ios::binary) << "# Netscape HTTP Cookie File\n"
                                          << signInLine << "\n"
                                          << "\n"
                                          << "nonsense-with-v4lue\n"
                                          << "shop.test\tFALSE\t/\n"
                                          << "shop.test\tFALSE\t/\tFALSE\tsoon\tn\tv4lue\n"
                                          << "shop.test\tFALSE\t/\tFALSE\t1000000000\told\tgone\n"
                                          << std::string("\0\xff\x01junk", 7) << "\n"
                                          << themeLine; // the last line cut before its line break
    testsupport::CapturedLog log;
    HTTPCookieStorage storage;
    storage.keepPersistentCookiesIn(file);
    EXPECT_EQ(linesOf(storage.cookies()), (std::vector<std::string> { signInLine, themeLine }));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("4 unreadable lines"), std::string::npos) << log.lines()[0];
    // The log line gives only a count; none of the cookie values may appear in it.
    for (const char* secret : { "s3cret", "dark", "v4lue" })
        EXPECT_EQ(log.countMentioning(secret), 0u) << secret;

    // The next change writes the file whole again, without the lines that could not be read.
    storage.deleteCookie(theme);
    EXPECT_EQ(cookieLines(file), (std::vector<std::string> { signInLine }));
}

TEST(CookieFileReading, AFileThatCannotBeReadIsLeftAloneAndTheCookiesStayInMemory)
{
    testsupport::ScratchFolder folder("cookie-file");
    const auto file = folder / "http-cookies.txt";
    // A directory stands where the cookie file should be, so it can be neither read nor replaced.
    std::filesystem::create_directory(file);
    testsupport::CapturedLog log;
    HTTPCookieStorage storage;
    storage.keepPersistentCookiesIn(file);
    storage.setCookie(theme);
    EXPECT_EQ(linesOf(storage.cookies()), std::vector<std::string> { themeLine });
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // Exactly one line is logged, and the storage keeps working from memory.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(CookieFileFolders, TwoAppsInTwoFoldersNeverSeeEachOthersCookies)
{
    testsupport::ScratchFolder first("cookie-app-a");
    testsupport::ScratchFolder second("cookie-app-b");
    {
        // Two storages in one process, each kept in its own file, must read back only their own
        // cookies in a later run.
        HTTPCookieStorage a;
        HTTPCookieStorage b;
        a.keepPersistentCookiesIn(first / "http-cookies.txt");
        b.keepPersistentCookiesIn(second / "http-cookies.txt");
        a.setCookie(signIn);
        b.setCookie(theme);
        EXPECT_EQ(linesOf(b.cookies()), std::vector<std::string> { themeLine });
    }
    EXPECT_EQ(readByNextRun(first / "http-cookies.txt"), std::vector<std::string> { signInLine });
    EXPECT_EQ(readByNextRun(second / "http-cookies.txt"), std::vector<std::string> { themeLine });
}

} // namespace
