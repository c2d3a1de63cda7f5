// The demo bundle's packed configuration reads back equal to the plain one (the command that
// writes packed files is run by the integration tests).
#include "config/KXConfig.h"
#include "config/KXTools.h"
#include "base/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using base::Json;

namespace {

const std::filesystem::path resources = std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources";

std::optional<Json> readPacked(const std::optional<std::string>& packed)
{
    return KXTools::dictionaryWithJsonString(KXTools::stringFromHexString(KXTools::dealWithIndexString(packed)));
}

} // namespace

TEST(PackedResource, ReadsBackEqualToThePlainConfiguration)
{
    auto plainText = base::readFile(resources / "config.json");
    auto packedText = base::readFile(resources / "config.packed.json");
    ASSERT_TRUE(plainText);
    ASSERT_TRUE(packedText);
    auto plain = base::json::parse(*plainText);
    ASSERT_TRUE(plain && plain->is_object());
    // Really packed: the plain reading finds nothing in it.
    EXPECT_FALSE(base::json::parse(*packedText));
    EXPECT_EQ(readPacked(packedText), plain);
    auto fromPacked = KXConfig::fromText(packedText);
    ASSERT_TRUE(fromPacked);
    EXPECT_EQ(fromPacked->appName(), plain->at("name"));
    EXPECT_EQ(fromPacked->webViewURLString(), plain->at("url"));
}
