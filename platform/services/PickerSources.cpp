// The picture picker's sources, served by the camera and the photo album.
#include "services/Camera.h"
#include "services/PhotoAlbum.h"
#include "ui/ImagePickerSources.h"

namespace services {

namespace {

    class ServicePickerSources final : public ui::ImagePickerSources {
    public:
        bool isCameraAvailable() override { return Camera::current().isCameraSourceAvailable(); }
        std::filesystem::path albumFolder() override { return PhotoAlbum::shared().folder(); }
    };

    // Installed before main, so every picker reads the services the backend installs later.
    const bool installed = [] {
        ui::ImagePickerSources::install(std::make_shared<ServicePickerSources>());
        return true;
    }();

} // namespace

} // namespace services
