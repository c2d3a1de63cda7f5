#pragma once

// The general pasteboard: the text the user copied, shared with other applications. The
// backend installs the real one (the desktop's clipboard); tests install a recording one.
// With none installed, a pasteboard private to the process keeps the text.
#include <memory>
#include <optional>
#include <string>

namespace ui {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // The text on the pasteboard; none when it holds no text.
    virtual std::optional<std::string> string() const = 0;
    // Replaces the pasteboard's contents with the text.
    virtual void setString(const std::string&) = 0;

    static Pasteboard& general();
    // Installs the general pasteboard (null: the process-private one) and gives back the one it
    // replaces.
    static std::shared_ptr<Pasteboard> install(std::shared_ptr<Pasteboard>);
};

} // namespace ui
