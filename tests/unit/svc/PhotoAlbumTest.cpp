// The photo album folder: where it lies, the files it writes (the fetched bytes when they are
// PNG or JPEG, else PNG), made-up names, and a folder that cannot be written.
#include "SvcFixture.h"
#include "common/CaseName.h"
#include "common/ScratchFolder.h"
#include "../support/QRImages.h"

#include "base/Bundle.h"
#include "services/PhotoAlbum.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using services::PhotoAlbum;
using services::PhotoAlbumError;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

class PhotoAlbumTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        m_scratch.emplace("siteshell-album");
        m_folder = m_scratch->path();
        // The album folder lies inside the scratch folder but does not exist yet; the first write
        // has to make it.
        PhotoAlbum::shared().setFolderOverride(m_folder / "album");
    }
    void TearDown() override
    {
        // The scratch folder is dropped before the base teardown, reversing the order of SetUp.
        m_scratch.reset();
        ServiceTest::TearDown();
    }

    struct Result {
        bool called { false };
        std::filesystem::path written;
        std::optional<PhotoAlbumError> error;
    };
    Result write(const ui::Image& image, const std::vector<std::uint8_t>* data)
    {
        Result result;
        // The completion stores its path and error, so a failed write leaves written empty.
        PhotoAlbum::shared().writeImage(image, data, [&](const std::filesystem::path& written, const std::optional<PhotoAlbumError>& error) {
            result = { true, written, error };
        });
        // Nothing may be reported inside writeImage; the completion is only run by runPending
        // below.
        EXPECT_FALSE(result.called) << "the completion runs on the main queue, not inside the call";
        m_loop->runPending();
        EXPECT_TRUE(result.called);
        return result;
    }

    std::optional<testsupport::ScratchFolder> m_scratch;
    std::filesystem::path m_folder;
};

TEST_F(PhotoAlbumTest, FolderIsTheAppNameInThePicturesFolder)
{
    struct NameCase {
        const char* plist;
        const char* folder;
    };
    const NameCase cases[] = {
        { "<key>CFBundleDisplayName</key><string>Shown</string><key>CFBundleName</key><string>Plain</string>", "Shown" },
        { "<key>CFBundleName</key><string>Plain Name</string>", "Plain Name" },
        { "<key>CFBundleName</key><string>../up</string>", "siteshell" },
        { "", "siteshell" },
    };
    auto& album = PhotoAlbum::shared();
    // The override is cleared so folder() is worked out from the pictures directory and the
    // bundle's name.
    album.setFolderOverride({});
    album.setPicturesDirectory("/tmp/pics");
    for (const auto& entry : cases) {
        std::filesystem::create_directories(m_folder / "bundle");
        std::ofstream(m_folder / "bundle" / "Info.plist") << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" << entry.plist << "</dict></plist>";
        base::Bundle::setMainBundle(m_folder / "bundle");
        // The display name is preferred over the bundle name. A name holding "../" and a plist
        // with neither name both fall back to "siteshell".
        EXPECT_EQ(album.folder(), std::filesystem::path("/tmp/pics") / entry.folder) << entry.plist;
    }
    album.reset();
    const char* home = std::getenv("HOME");
    // After reset no pictures directory is set, so the folder falls back to HOME/Pictures, or to
    // ./Pictures without HOME.
    EXPECT_EQ(album.folder(), std::filesystem::path(home ? home : ".") / "Pictures" / "siteshell") << "no pictures folder named";
}

struct StoredCase {
    const char* name;
    std::vector<std::uint8_t> source;
    const char* extension;
    bool keepsSourceBytes;
};

class PhotoAlbumStores : public PhotoAlbumTest, public testing::WithParamInterface<StoredCase> { };

TEST_P(PhotoAlbumStores, WritesANewFileUnderAMadeUpName)
{
    auto image = qrtest::plainImage(7, 5, 0xff102030u);
    const auto& source = GetParam().source;
    auto first = write(*image, source.empty() ? nullptr : &source);
    // The same image and bytes are written twice to show that names never repeat.
    auto second = write(*image, source.empty() ? nullptr : &source);
    ASSERT_FALSE(first.error) << first.error->message;
    ASSERT_FALSE(second.error);
    EXPECT_NE(first.written, second.written) << "each write makes a new file";
    EXPECT_EQ(first.written.parent_path(), m_folder / "album") << "the folder is made on the first write";
    EXPECT_EQ(first.written.extension(), GetParam().extension);
    EXPECT_EQ(first.written.filename().string().rfind("IMG-", 0), 0u);
    auto bytes = readAll(first.written);
    if (GetParam().keepsSourceBytes)
        EXPECT_EQ(bytes, source);
    else
        EXPECT_EQ(bytes, PhotoAlbum::pngData(*image));
    // storedKindOf must read the written bytes as the kind the extension names.
    EXPECT_EQ(PhotoAlbum::storedKindOf(bytes), GetParam().extension == std::string(".png") ? "png" : "jpg");
}

// Only the leading header bytes of each format, enough for a kind check; the GIF ones are not kept
// but re-encoded as PNG.
const std::vector<std::uint8_t> pngBytes = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
const std::vector<std::uint8_t> jpegBytes = { 0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F' };
const std::vector<std::uint8_t> gifBytes = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0 };

INSTANTIATE_TEST_SUITE_P(Sources, PhotoAlbumStores, testing::Values(StoredCase { "NoSourceBytesEncodesPng", {}, ".png", false }, StoredCase { "PngBytesKept", pngBytes, ".png", true }, StoredCase { "JpegBytesKept", jpegBytes, ".jpg", true }, StoredCase { "GifEncodedAsPng", gifBytes, ".png", false }), testsupport::CaseName());

TEST_F(PhotoAlbumTest, EncodedPngHoldsTheImageSize)
{
    auto png = PhotoAlbum::pngData(*qrtest::plainImage(300, 2));
    ASSERT_GT(png.size(), 24u);
    // After the 8-byte signature, the 4-byte length and the "IHDR" type, width sits big-endian at
    // offset 16 and height at 20.
    auto be32 = [&](size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    EXPECT_EQ(be32(16), 300);
    EXPECT_EQ(be32(20), 2);
    // An image of zero size encodes to no bytes.
    EXPECT_TRUE(PhotoAlbum::pngData(ui::Image(0, 0, 1, {})).empty());
}

TEST_F(PhotoAlbumTest, RefusesWhatItCannotWrite)
{
    // A file where the folder should be, a folder under a file, a folder without write access
    // (not for root, who writes anyway): each is a refusal with no file written.
    std::filesystem::create_directories(m_folder);
    std::ofstream(m_folder / "file") << "not a folder";
    std::filesystem::create_directories(m_folder / "locked");
    ::chmod((m_folder / "locked").c_str(), 0555);
    std::vector<std::filesystem::path> folders = { m_folder / "file", m_folder / "file" / "album" };
    if (::geteuid() != 0)
        folders.push_back(m_folder / "locked");
    for (const auto& folder : folders) {
        PhotoAlbum::shared().setFolderOverride(folder);
        auto result = write(*qrtest::plainImage(4, 4), nullptr);
        EXPECT_TRUE(result.error) << folder;
        EXPECT_TRUE(result.written.empty()) << folder;
    }
    ::chmod((m_folder / "locked").c_str(), 0755);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "locked"));

    PhotoAlbum::shared().setFolderOverride(m_folder / "album");
    // Even with a usable folder, a zero-size image is refused.
    EXPECT_TRUE(write(ui::Image(0, 0, 1, {}), nullptr).error) << "an image without pixels is no picture";
}

} // namespace
