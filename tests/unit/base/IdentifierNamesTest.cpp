// Names made from bundle identifiers: the defaults file and the push channel's bus name stay
// apart for every two identifiers, whatever their script or length, and within the limits of
// a file name and a bus name; plain identifiers keep the file names they always had.
#include "base/IdentifierNames.h"
#include "base/Sha256.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

struct NameCase {
    std::string identifier;
    std::string file; // empty: only checked for limits and distinctness (the hashed form)
    std::string busElement;
};

const std::string longIdentifier = "com." + std::string(300, 'a') + ".app";
const std::string longCJKIdentifier = "com." + std::string(100, 'x') + "例子例子例子例子例子例子例子例子例子例子例子例子例子例子例子例子例子例子例子例子.app";

const NameCase nameCases[] = {
    // Plain identifiers keep today's file names.
    { "com.example.app", "com.example.app", "bcom_2Eexample_2Eapp" },
    { "com.audit-x", "com.audit-x", "bcom_2Eaudit_2Dx" },
    { "com.audit.x", "com.audit.x", "bcom_2Eaudit_2Ex" },
    { "com.audit_x", "com.audit_5Fx", "bcom_2Eaudit_5Fx" },
    { "com.例子.app", "com._E4_BE_8B_E5_AD_90.app", "bcom_2E_E4_BE_8B_E5_AD_90_2Eapp" },
    { "com.示例.app", "com._E7_A4_BA_E4_BE_8B.app", "bcom_2E_E7_A4_BA_E4_BE_8B_2Eapp" },
    { "../../etc/x", "_2E._2F.._2Fetc_2Fx", "b_2E_2E_2F_2E_2E_2Fetc_2Fx" },
    { "..", "_2E.", "b_2E_2E" },
    { "a b/c", "a_20b_2Fc", "ba_20b_2Fc" },
    { "", "_", "b" },
    { "9lives", "9lives", "b9lives" },
    { longIdentifier, "", "" },
    { longIdentifier + "b", "", "" },
    { longCJKIdentifier, "", "" },
};

constexpr size_t busPrefixLength = sizeof("org.siteshell.Push.") - 1;

bool isBusElementCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

TEST(IdentifierNames, EachIdentifierHasItsOwnNamesWithinTheLimits)
{
    std::set<std::string> files, busElements;
    for (const auto& c : nameCases) {
        auto file = base::fileNameForIdentifier(c.identifier);
        auto element = base::busNameElementForIdentifier(c.identifier, busPrefixLength);
        if (!c.file.empty()) {
            EXPECT_EQ(file, c.file) << c.identifier;
        }
        if (!c.busElement.empty()) {
            EXPECT_EQ(element, c.busElement) << c.identifier;
        }
        EXPECT_TRUE(files.insert(file).second) << "shared file name " << file;
        EXPECT_TRUE(busElements.insert(element).second) << "shared bus name " << element;

        // A file name: one path component, not hidden, short enough for ".name.json.XXXXXX"
        // and the kept-aside suffix.
        EXPECT_LE(file.size(), base::maximumIdentifierFileNameLength) << c.identifier;
        EXPECT_EQ(file.find('/'), std::string::npos) << file;
        EXPECT_EQ(file.find('\0'), std::string::npos) << file;
        EXPECT_NE(file.front(), '.') << file;
        EXPECT_LE(1 + file.size() + 5 + 7 + 22, 255u) << file;

        // A bus name element: letters, digits, "_" and "-", no leading digit, the whole name
        // within 255 characters.
        EXPECT_LE(busPrefixLength + element.size(), 255u) << c.identifier;
        ASSERT_FALSE(element.empty());
        EXPECT_FALSE(element.front() >= '0' && element.front() <= '9') << element;
        for (char ch : element)
            EXPECT_TRUE(isBusElementCharacter(ch)) << element;
    }
}

TEST(IdentifierNames, LongIdentifiersKeepAReadableBeginningAndTheirHash)
{
    auto file = base::fileNameForIdentifier(longIdentifier);
    EXPECT_EQ(file.rfind("com.aaaa", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 64), base::sha256Hex(longIdentifier));
    // The beginning of an escaped name is never cut inside an escape.
    auto cjk = base::fileNameForIdentifier(longCJKIdentifier);
    auto beginning = cjk.substr(0, cjk.find('~'));
    for (size_t i = 0; i < beginning.size(); ++i) {
        if (beginning[i] == '_') {
            EXPECT_LE(i + 3, beginning.size()) << cjk;
        }
    }
}

TEST(IdentifierNames, EarlierFileNamesAreTheOnesWrittenBefore)
{
    const std::pair<std::string, std::string> cases[] = {
        { "com.example.app", "com.example.app" },
        { "com.例子.app", "com.______.app" },
        { "com.audit_x", "com.audit_x" },
        { "../../etc/x", ".._.._etc_x" },
        { "", "siteshell" },
        { "..", "siteshell" },
    };
    for (const auto& [identifier, name] : cases)
        EXPECT_EQ(base::earlierFileNameForIdentifier(identifier), name) << identifier;
}

TEST(Sha256, GivesThePublishedDigestsOfTheStandardTexts)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        // 56 bytes: the length no longer fits the last block, a second one follows.
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& [input, digest] : cases)
        EXPECT_EQ(base::sha256Hex(input), digest) << input.size();
}
