#pragma once

// The picture picker: presented, it lets the user choose one picture from the photo album (on
// the desktop, a file chooser that opens in the album's folder) and hands it to its delegate;
// a cancelled choice closes the picker. Which chooser is used is the backend's; tests install
// one that answers as they say.
#include "ui/ViewController.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

class Image;
class ImagePickerController;

// The photo library's authorisation, as the album reports it.
enum class PhotoLibraryAuthorizationStatus { NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3 };

class PhotoLibrary {
public:
    // The album is a folder of the user's own: authorised, unless set otherwise (tests).
    static PhotoLibraryAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(PhotoLibraryAuthorizationStatus);
};

struct ImagePickerInfo {
    std::shared_ptr<Image> originalImage; // null when the chosen file is no picture
    std::filesystem::path file;
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMediaWithInfo(ImagePickerController&, const ImagePickerInfo&) = 0;
};

// Asks the user for a picture; the answer (none when cancelled) comes on the main queue.
class ImageChooser {
public:
    virtual ~ImageChooser() = default;
    virtual void chooseImage(const std::filesystem::path& startFolder, std::function<void(std::optional<std::filesystem::path>)>) = 0;

    static ImageChooser* current();
    static void install(std::shared_ptr<ImageChooser>);
};

class ImagePickerController : public ViewController {
public:
    enum class SourceType { PhotoLibrary = 0,
        Camera = 1,
        SavedPhotosAlbum = 2 };

    static bool isSourceTypeAvailable(SourceType);

    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType type) { m_sourceType = type; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return m_delegate.lock(); }

    // Clear: the page stays visible under the chooser.
    void loadView() override;
    // Opens the chooser each time the picker is shown.
    void viewDidAppear(bool animated) override;

private:
    void chose(std::optional<std::filesystem::path>);

    SourceType m_sourceType { SourceType::PhotoLibrary };
    std::weak_ptr<ImagePickerControllerDelegate> m_delegate;
};

} // namespace ui
