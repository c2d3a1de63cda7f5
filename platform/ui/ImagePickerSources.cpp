/*
 * Keeps the one installed sources object in a static shared_ptr; install replaces it and current
 * returns a non-owning pointer that lasts until the next install.
 */
#include "ui/ImagePickerSources.h"

namespace ui {

static std::shared_ptr<ImagePickerSources>& sourcesSlot()
{
    static std::shared_ptr<ImagePickerSources> sources;
    return sources;
}

ImagePickerSources* ImagePickerSources::current() { return sourcesSlot().get(); }
void ImagePickerSources::install(std::shared_ptr<ImagePickerSources> sources) { sourcesSlot() = std::move(sources); }

} // namespace ui
