/*
 * Holds two process-wide settings in function-local statics: the photo library's authorisation and
 * the installed image chooser. When the picker appears, it asks the chooser for one file, starting
 * in the album folder. The answer comes back through a weak pointer, so a picker that is already
 * gone ignores it. A file is then passed to the delegate with its decoded image, and a cancel (or
 * no delegate) dismisses the picker.
 */
#include "ui/ImagePickerController.h"

#include "base/Log.h"
#include "ui/Image.h"
#include "ui/ImagePickerSources.h"

namespace ui {

static PhotoLibraryAuthorizationStatus& libraryStatus()
{
    static PhotoLibraryAuthorizationStatus status = PhotoLibraryAuthorizationStatus::Authorized;
    return status;
}

PhotoLibraryAuthorizationStatus PhotoLibrary::authorizationStatus() { return libraryStatus(); }
void PhotoLibrary::setAuthorizationStatus(PhotoLibraryAuthorizationStatus status) { libraryStatus() = status; }

static std::shared_ptr<ImageChooser>& chooserSlot()
{
    // Empty until install is called; while it is, viewDidAppear logs and takes the cancel path.
    static std::shared_ptr<ImageChooser> chooser;
    return chooser;
}

ImageChooser* ImageChooser::current() { return chooserSlot().get(); }
void ImageChooser::install(std::shared_ptr<ImageChooser> chooser) { chooserSlot() = std::move(chooser); }

bool ImagePickerController::isSourceTypeAvailable(SourceType type)
{
    if (type == SourceType::Camera) {
        auto* sources = ImagePickerSources::current();
        return sources && sources->isCameraAvailable();
    }
    // Every source other than the camera is reported available.
    return true;
}

void ImagePickerController::loadView()
{
    ViewController::loadView();
    view()->setBackgroundColor(Color::clear());
}

void ImagePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    auto* chooser = ImageChooser::current();
    if (!chooser) {
        base::log("image picker: no picture chooser on this platform");
        chose(std::nullopt);
        return;
    }
    auto* sources = ImagePickerSources::current();
    // With no sources the path is empty; is_directory then fails through the error_code overload
    // without throwing, and the empty path's parent is empty too.
    std::filesystem::path start = sources ? sources->albumFolder() : std::filesystem::path();
    std::error_code error;
    if (!std::filesystem::is_directory(start, error))
        start = start.parent_path();
    // Weak, so an answer that arrives after the picker is released does nothing.
    std::weak_ptr<ImagePickerController> weakPicker = weakFromThis<ImagePickerController>();
    chooser->chooseImage(start, [weakPicker](std::optional<std::filesystem::path> file) {
        if (auto picker = weakPicker.lock())
            picker->chose(std::move(file));
    });
}

void ImagePickerController::chose(std::optional<std::filesystem::path> file)
{
    auto delegate = m_delegate.lock();
    // A picker with no live delegate dismisses too, as if cancelled.
    if (!file || !delegate) {
        // A cancelled choice closes the picker.
        dismissViewController(true);
        return;
    }
    ImagePickerInfo info;
    info.file = *file;
    // May be null when the file is no picture; the delegate still gets the file path.
    info.originalImage = Image::imageWithContentsOfFile(file->string());
    delegate->didFinishPickingMediaWithInfo(*this, info);
}

} // namespace ui
