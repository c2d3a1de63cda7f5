#pragma once

// The general pasteboard on the desktop: the GTK clipboard (the CLIPBOARD selection). Text put
// on it is handed to the clipboard manager at once, so it stays pasteable after the app exits.
#include "ui/Pasteboard.h"

namespace gtkbackend {

class GtkPasteboard final : public ui::Pasteboard {
public:
    std::optional<std::string> string() const override;
    void setString(const std::string&) override;
};

} // namespace gtkbackend
