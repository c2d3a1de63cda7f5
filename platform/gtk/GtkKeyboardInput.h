#pragma once

// The keyboard of the app's window. Key events reach the window's views before GTK hands them
// to the focused widget (the engine's web view):
//
// - While the window holds the keyboard (ui::Window::isKeyboardHeld: a panel or a sheet is up, or
//   a text field is being edited), every key is the window's and none reaches the page. The
//   field being edited gets typed text through an input method context (GtkIMMulticontext), so
//   composed and non-Latin text arrives as the desktop's input method commits it; the editing
//   and panel keys (Return, Escape, Backspace, Delete, the arrows, Home, End, Ctrl+A, Ctrl+V)
//   go to ui::Window::handleKey.
// - Otherwise only the arrows, Escape and Alt+Left are offered to the window first (a paging
//   view, a menu, the navigation's back); whatever it does not use goes on to the page.
//
// A key's release goes where its press went, so the page never sees half of a key press.
#include "gtk/GObjectHandles.h"
#include "ui/View.h"

#include <gtk/gtk.h>

#include <optional>
#include <unordered_set>

namespace ui {
class TextField;
class Window;
}

namespace gtkbackend {

class GtkKeyboardInput final {
public:
    explicit GtkKeyboardInput(GtkWidget* toplevel);
    ~GtkKeyboardInput();
    GtkKeyboardInput(const GtkKeyboardInput&) = delete;
    GtkKeyboardInput& operator=(const GtkKeyboardInput&) = delete;

    // A key press or release on the window: true when the window took it, so GTK must not
    // dispatch it.
    bool handle(ui::Window&, const GdkEventKey&);
    // The window lost the focus: the input method lets go of what it was composing.
    void windowLostFocus();

    // The window's key for a key event; `held` says whether the window holds the keyboard (the
    // editing and panel keys exist only then).
    static std::optional<ui::View::Key> keyFor(guint keyval, GdkModifierType state, bool held);

private:
    static void committed(GtkIMContext*, const char* text, gpointer);
    // Points the input method at the field being edited (or at nothing).
    void followEditingField(ui::Window&);

    GtkWidget* m_toplevel;
    GRefPtr<GtkIMContext> m_inputMethod;
    SignalConnection m_commitConnection;
    ui::Window* m_window { nullptr };
    const ui::TextField* m_field { nullptr };
    bool m_inputMethodFocused { false };
    // Hardware key codes whose press the window took; their releases are the window's too.
    std::unordered_set<guint16> m_takenKeys;
};

} // namespace gtkbackend
