#pragma once

// The picture chooser on the desktop: GTK's file chooser (the portal's where there is one),
// opening in the album's folder and offering the pictures gdk-pixbuf can read.
#include "ui/ImagePickerController.h"

namespace gtkbackend {

class GtkImageChooser final : public ui::ImageChooser {
public:
    void chooseImage(const std::filesystem::path& startFolder, std::function<void(std::optional<std::filesystem::path>)>) override;
};

} // namespace gtkbackend
