#include "gtk/GtkKeyboardInput.h"

#include "ui/TextField.h"
#include "ui/Window.h"

namespace gtkbackend {

namespace {

    enum class Modifier { None,
        Control,
        Alt };

    struct KeyRow {
        guint keyval;
        Modifier modifier;
        ui::View::Key key;
        // Offered to the window also when it does not hold the keyboard; the page gets what it
        // leaves.
        bool always;
    };

    using Key = ui::View::Key;

    // Alt+Left and Alt+Right are the desktop's "back" and "forward", as in a browser; Ctrl+A and Ctrl+V select all and paste.
    constexpr KeyRow keyRows[] = {
        { GDK_KEY_Left, Modifier::None, Key::Left, true },
        { GDK_KEY_KP_Left, Modifier::None, Key::Left, true },
        { GDK_KEY_Right, Modifier::None, Key::Right, true },
        { GDK_KEY_KP_Right, Modifier::None, Key::Right, true },
        { GDK_KEY_Up, Modifier::None, Key::Up, true },
        { GDK_KEY_KP_Up, Modifier::None, Key::Up, true },
        { GDK_KEY_Down, Modifier::None, Key::Down, true },
        { GDK_KEY_KP_Down, Modifier::None, Key::Down, true },
        { GDK_KEY_Escape, Modifier::None, Key::Escape, true },
        { GDK_KEY_Left, Modifier::Alt, Key::Back, true },
        { GDK_KEY_KP_Left, Modifier::Alt, Key::Back, true },
        { GDK_KEY_Right, Modifier::Alt, Key::Forward, true },
        { GDK_KEY_KP_Right, Modifier::Alt, Key::Forward, true },
        { GDK_KEY_Return, Modifier::None, Key::Return, false },
        { GDK_KEY_KP_Enter, Modifier::None, Key::Return, false },
        { GDK_KEY_ISO_Enter, Modifier::None, Key::Return, false },
        { GDK_KEY_BackSpace, Modifier::None, Key::Backspace, false },
        { GDK_KEY_Delete, Modifier::None, Key::Delete, false },
        { GDK_KEY_KP_Delete, Modifier::None, Key::Delete, false },
        { GDK_KEY_Home, Modifier::None, Key::Home, false },
        { GDK_KEY_KP_Home, Modifier::None, Key::Home, false },
        { GDK_KEY_End, Modifier::None, Key::End, false },
        { GDK_KEY_KP_End, Modifier::None, Key::End, false },
        { GDK_KEY_a, Modifier::Control, Key::SelectAll, false },
        { GDK_KEY_v, Modifier::Control, Key::Paste, false },
    };

    Modifier modifierOf(GdkModifierType state)
    {
        // Shift (and the lock keys) leave a key what it is; Ctrl and Alt make it a command.
        if (state & GDK_CONTROL_MASK)
            return (state & GDK_MOD1_MASK) ? Modifier::None : Modifier::Control;
        return (state & GDK_MOD1_MASK) ? Modifier::Alt : Modifier::None;
    }

} // namespace

GtkKeyboardInput::GtkKeyboardInput(GtkWidget* toplevel)
    : m_toplevel(toplevel)
    , m_inputMethod(adoptGRef(gtk_im_multicontext_new()))
{
    m_commitConnection = connectSignal(m_inputMethod.get(), "commit", G_CALLBACK(&GtkKeyboardInput::committed), this);
}

GtkKeyboardInput::~GtkKeyboardInput()
{
    m_commitConnection.disconnect();
    gtk_im_context_set_client_window(m_inputMethod, nullptr);
}

std::optional<ui::View::Key> GtkKeyboardInput::keyFor(guint keyval, GdkModifierType state, bool held)
{
    const Modifier modifier = modifierOf(state);
    const guint lower = gdk_keyval_to_lower(keyval);
    for (const auto& row : keyRows) {
        if (row.keyval == lower && row.modifier == modifier && (row.always || held))
            return row.key;
    }
    return std::nullopt;
}

void GtkKeyboardInput::committed(GtkIMContext*, const char* text, gpointer data)
{
    auto* self = static_cast<GtkKeyboardInput*>(data);
    if (self->m_window && text)
        self->m_window->handleTextInput(text);
}

void GtkKeyboardInput::followEditingField(ui::Window& window)
{
    m_window = &window;
    const ui::TextField* field = window.editingField();
    if (field == m_field && m_inputMethodFocused == (field != nullptr))
        return;
    // What was being composed for another field stays there.
    if (m_inputMethodFocused) {
        gtk_im_context_reset(m_inputMethod);
        gtk_im_context_focus_out(m_inputMethod);
        m_inputMethodFocused = false;
    }
    m_field = field;
    if (!field)
        return;
    gtk_im_context_set_client_window(m_inputMethod, gtk_widget_get_window(m_toplevel));
    // A candidate window opens by the field.
    const ui::Rect frame = field->frameInWindow();
    GdkRectangle area { static_cast<int>(frame.x()), static_cast<int>(frame.y()), static_cast<int>(frame.width()), static_cast<int>(frame.height()) };
    gtk_im_context_set_cursor_location(m_inputMethod, &area);
    gtk_im_context_focus_in(m_inputMethod);
    m_inputMethodFocused = true;
}

void GtkKeyboardInput::windowLostFocus()
{
    if (!m_inputMethodFocused)
        return;
    gtk_im_context_reset(m_inputMethod);
    gtk_im_context_focus_out(m_inputMethod);
    m_inputMethodFocused = false;
    m_field = nullptr;
}

bool GtkKeyboardInput::handle(ui::Window& window, const GdkEventKey& constEvent)
{
    // GTK's input method calls take the event by a non-const pointer; they do not change it.
    GdkEventKey event = constEvent;
    const bool held = window.isKeyboardHeld();
    followEditingField(window);
    const auto state = static_cast<GdkModifierType>(event.state);

    if (event.type == GDK_KEY_RELEASE) {
        if (m_inputMethodFocused)
            gtk_im_context_filter_keypress(m_inputMethod, &event);
        return m_takenKeys.erase(event.hardware_keycode) > 0;
    }

    // Commands (Ctrl or Alt with a key) are never text; the rest goes to the input method
    // first, which may be composing.
    auto key = keyFor(event.keyval, state, held);
    bool taken = false;
    if (key && modifierOf(state) != Modifier::None) {
        taken = window.handleKey(*key) || held;
    } else if (m_inputMethodFocused && gtk_im_context_filter_keypress(m_inputMethod, &event)) {
        taken = true;
    } else if (key) {
        taken = window.handleKey(*key) || held;
    } else if (held) {
        // A key with a character that no input method committed (there is none): typed as is.
        gunichar character = gdk_keyval_to_unicode(event.keyval);
        if (m_field && character && !g_unichar_iscntrl(character) && modifierOf(state) == Modifier::None) {
            char text[8] = {};
            g_unichar_to_utf8(character, text);
            window.handleTextInput(text);
        }
        taken = true;
    }
    if (taken)
        m_takenKeys.insert(event.hardware_keycode);
    return taken;
}

} // namespace gtkbackend
