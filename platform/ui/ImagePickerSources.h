#pragma once

// Where the picture picker's pictures come from: whether the machine has a camera to take one,
// and the album folder the chooser opens in. The services behind them (the camera, the photo
// album) install theirs before main; without any, there is no camera and no album folder.
#include <filesystem>
#include <memory>

namespace ui {

class ImagePickerSources {
public:
    virtual ~ImagePickerSources() = default;
    virtual bool isCameraAvailable() = 0;
    virtual std::filesystem::path albumFolder() = 0;

    static ImagePickerSources* current();
    static void install(std::shared_ptr<ImagePickerSources>);
};

} // namespace ui
