#pragma once

// The photo album: a folder the user finds among their pictures, "<pictures folder>/<app name>",
// made on the first write. The backend names the pictures folder (the desktop's own, through
// GLib); without one it is "~/Pictures". The app name is the bundle's display name.
//
// Each image goes into a new file under a name the album makes up: as the bytes it came from
// when those are already PNG or JPEG, else encoded as PNG. A folder that cannot be made or
// written is the album refusing the write.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
}

namespace services {

struct PhotoAlbumError {
    std::string message;
};

class PhotoAlbum {
public:
    // The file written (empty on failure) and the error, if any.
    using Completion = std::function<void(const std::filesystem::path& written, const std::optional<PhotoAlbumError>&)>;

    static PhotoAlbum& shared();

    // Where images go now.
    std::filesystem::path folder() const;
    // The pictures folder the album lies in; unset, the user's (base::UserFolders).
    void setPicturesDirectory(std::filesystem::path);
    // Puts the album at exactly this folder (tests); empty: back to the pictures folder.
    void setFolderOverride(std::filesystem::path);

    // Writes the image; `sourceData` are the bytes it was decoded from, if known. The
    // completion runs on the main queue after the write, as the platform's album reports.
    void writeImage(const ui::Image&, const std::vector<std::uint8_t>* sourceData, Completion);

    // The same at once, on the calling thread: the file written, or the error.
    std::filesystem::path writeImageNow(const ui::Image&, const std::vector<std::uint8_t>* sourceData, std::optional<PhotoAlbumError>& error);

    // The image as PNG bytes (empty for an image without pixels).
    static std::vector<std::uint8_t> pngData(const ui::Image&);
    // "png" or "jpg" when the bytes already are such a file, else nothing.
    static std::optional<std::string> storedKindOf(const std::vector<std::uint8_t>&);

    // Back to the state of a fresh process (tests).
    void reset();

private:
    std::filesystem::path m_picturesDirectory;
    std::filesystem::path m_folderOverride;
};

} // namespace services
