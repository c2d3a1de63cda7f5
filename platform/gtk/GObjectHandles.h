#pragma once

// GObject lifetimes and signal connections as values, so no reference or handler outlives the
// object that took it and none is released twice.
//
//     GRefPtr<GtkWidget> window = gtk_window_new(GTK_WINDOW_TOPLEVEL); // takes the floating reference
//     auto pixbuf = adoptGRef(gdk_pixbuf_get_from_window(...));         // takes a reference we were given
//     SignalConnection draw = connectSignal(layer, "draw", G_CALLBACK(&drawLayer), this);
//
// A GRefPtr made from a plain pointer adds a reference of its own (and sinks a floating one);
// adoptGRef takes over a reference the caller already owns. Reference-counted types that are no
// GObject (script dialogs, bytes, variants, session states, user scripts, date-times, GStreamer's
// caps and samples) name their own pair of functions below; GStreamer's objects go through
// GStreamer's own pair, which its leak tracer follows. A SignalConnection disconnects its handler
// when it goes; it watches its instance weakly, so an instance finalized first is simply forgotten.
#include <functional>
#include <glib-object.h>
#include <gst/gst.h>
#include <memory>
#include <utility>
#include <webkit2/webkit2.h>

namespace gtkbackend {

template <typename T>
struct GRefTraits {
    static T* ref(T* object) { return static_cast<T*>(g_object_ref_sink(object)); }
    static void unref(T* object) { g_object_unref(object); }
};

#define SITESHELL_GREF_TRAITS(Type, refFunction, unrefFunction)        \
    template <>                                                        \
    struct GRefTraits<Type> {                                          \
        static Type* ref(Type* object) { return refFunction(object); } \
        static void unref(Type* object) { unrefFunction(object); }     \
    };

SITESHELL_GREF_TRAITS(GBytes, g_bytes_ref, g_bytes_unref)
SITESHELL_GREF_TRAITS(GVariant, g_variant_ref_sink, g_variant_unref)
SITESHELL_GREF_TRAITS(GDateTime, g_date_time_ref, g_date_time_unref)
SITESHELL_GREF_TRAITS(WebKitScriptDialog, webkit_script_dialog_ref, webkit_script_dialog_unref)
SITESHELL_GREF_TRAITS(WebKitWebViewSessionState, webkit_web_view_session_state_ref, webkit_web_view_session_state_unref)
SITESHELL_GREF_TRAITS(WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref)
SITESHELL_GREF_TRAITS(GstCaps, gst_caps_ref, gst_caps_unref)
SITESHELL_GREF_TRAITS(GstSample, gst_sample_ref, gst_sample_unref)
SITESHELL_GREF_TRAITS(GMainLoop, g_main_loop_ref, g_main_loop_unref)

#undef SITESHELL_GREF_TRAITS

#define SITESHELL_GST_OBJECT_TRAITS(Type)                                                          \
    template <>                                                                                    \
    struct GRefTraits<Type> {                                                                      \
        static Type* ref(Type* object) { return static_cast<Type*>(gst_object_ref_sink(object)); } \
        static void unref(Type* object) { gst_object_unref(object); }                              \
    };

SITESHELL_GST_OBJECT_TRAITS(GstElement)
SITESHELL_GST_OBJECT_TRAITS(GstBus)
SITESHELL_GST_OBJECT_TRAITS(GstDeviceMonitor)

#undef SITESHELL_GST_OBJECT_TRAITS

template <typename T>
class GRefPtr {
public:
    GRefPtr() = default;
    GRefPtr(std::nullptr_t) { }
    // Adds a reference of its own (sinking a floating one).
    GRefPtr(T* object)
        : m_object(object ? GRefTraits<T>::ref(object) : nullptr)
    {
    }
    GRefPtr(const GRefPtr& other)
        : GRefPtr(other.m_object)
    {
    }
    GRefPtr(GRefPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    GRefPtr& operator=(GRefPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GRefPtr() { reset(); }

    T* get() const { return m_object; }
    operator T*() const { return m_object; }
    explicit operator bool() const { return m_object; }
    void reset()
    {
        if (auto* object = std::exchange(m_object, nullptr))
            GRefTraits<T>::unref(object);
    }

    template <typename U>
    friend GRefPtr<U> adoptGRef(U*);

private:
    struct Adopt { };
    GRefPtr(T* object, Adopt)
        : m_object(object)
    {
    }

    T* m_object { nullptr };
};

// Takes over a reference the caller owns (a function's "transfer full" result).
template <typename T>
GRefPtr<T> adoptGRef(T* object)
{
    return GRefPtr<T>(object, typename GRefPtr<T>::Adopt {});
}

// GLib allocations and errors owned by one pointer, freed by the function their library names.
//
//     GUniquePtr<gchar> text(gtk_clipboard_wait_for_text(clipboard)); // g_free when it goes
//     GUniqueOutPtr<GError> error;
//     if (!g_file_get_contents(path, &contents, nullptr, error.outPtr()))
//         log(error->message);                                            // g_error_free when it goes
//
// Any type not named below is a plain GLib allocation, freed with g_free.
template <typename T>
struct GPtrDeleter {
    void operator()(T* pointer) const { g_free(pointer); }
};

#define SITESHELL_GPTR_DELETER(Type, freeFunction)                 \
    template <>                                                    \
    struct GPtrDeleter<Type> {                                     \
        void operator()(Type* pointer) const { freeFunction(pointer); } \
    };

SITESHELL_GPTR_DELETER(GError, g_error_free)
SITESHELL_GPTR_DELETER(GdkEvent, gdk_event_free)
SITESHELL_GPTR_DELETER(GstStructure, gst_structure_free)
SITESHELL_GPTR_DELETER(SoupCookie, soup_cookie_free)
// A pool lets its queued tasks run before it goes.
SITESHELL_GPTR_DELETER(GThreadPool, [](GThreadPool* pool) { g_thread_pool_free(pool, FALSE, TRUE); })

#undef SITESHELL_GPTR_DELETER

template <typename T>
using GUniquePtr = std::unique_ptr<T, GPtrDeleter<T>>;

// An out-parameter of a GLib call ("GError** error", "gchar** text"): outPtr() frees what it held
// and hands the call a place to store a new allocation, which it then owns.
template <typename T>
class GUniqueOutPtr {
public:
    GUniqueOutPtr() = default;
    GUniqueOutPtr(const GUniqueOutPtr&) = delete;
    GUniqueOutPtr& operator=(const GUniqueOutPtr&) = delete;
    ~GUniqueOutPtr() { reset(); }

    T** outPtr()
    {
        reset();
        return &m_pointer;
    }
    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer; }
    GUniquePtr<T> release() { return GUniquePtr<T>(std::exchange(m_pointer, nullptr)); }
    void reset()
    {
        if (auto* pointer = std::exchange(m_pointer, nullptr))
            GPtrDeleter<T>()(pointer);
    }

private:
    T* m_pointer { nullptr };
};

// A source on the default main context (a timeout, an idle callback, a bus watch) owned by its
// id: destroyed when the handle goes or takes another. A callback that ends its own source
// (returns G_SOURCE_REMOVE) calls forget() first, so the id is not destroyed twice.
//
//     m_clock = GSourceHandle(g_timeout_add_seconds(60, &tick, this));
//     // in tick: self->m_clock.forget(); return G_SOURCE_REMOVE;
class GSourceHandle {
public:
    GSourceHandle() = default;
    explicit GSourceHandle(guint id)
        : m_id(id)
    {
    }
    GSourceHandle(GSourceHandle&& other) noexcept
        : m_id(std::exchange(other.m_id, 0))
    {
    }
    GSourceHandle& operator=(GSourceHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    GSourceHandle(const GSourceHandle&) = delete;
    GSourceHandle& operator=(const GSourceHandle&) = delete;
    ~GSourceHandle() { reset(); }

    explicit operator bool() const { return m_id; }
    guint id() const { return m_id; }
    void forget() { m_id = 0; }
    void reset()
    {
        if (guint id = std::exchange(m_id, 0)) {
            if (GSource* source = g_main_context_find_source_by_id(nullptr, id))
                g_source_destroy(source);
        }
    }

private:
    guint m_id { 0 };
};

// A call made once at the main loop's next idle time at its priority, for work that gathers what
// was asked for meanwhile (a layout, a sync, a drawing): asking again while it waits changes
// nothing, and it can be asked for again as soon as it has begun. It belongs to the object whose
// work it runs and is cancelled when that object goes; it cannot be moved, since its source
// refers to it.
//
//     IdleCall m_sync { G_PRIORITY_HIGH_IDLE, [this] { syncViews(); } };
//     m_sync.schedule();
class IdleCall {
public:
    IdleCall(gint priority, std::function<void()> call)
        : m_priority(priority)
        , m_call(std::move(call))
    {
    }
    IdleCall(const IdleCall&) = delete;
    IdleCall& operator=(const IdleCall&) = delete;

    void schedule()
    {
        if (m_source)
            return;
        m_source = GSourceHandle(g_idle_add_full(
            m_priority, [](gpointer data) -> gboolean {
                auto* self = static_cast<IdleCall*>(data);
                self->m_source.forget();
                self->m_call();
                return G_SOURCE_REMOVE;
            },
            this, nullptr));
    }
    bool pending() const { return static_cast<bool>(m_source); }
    // Makes a waiting call now instead of at the idle time; nothing when none waits.
    void runNow()
    {
        if (!m_source)
            return;
        m_source.reset();
        m_call();
    }
    void cancel() { m_source.reset(); }

private:
    gint m_priority;
    std::function<void()> m_call;
    GSourceHandle m_source;
};

class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
        : m_state(new State { G_OBJECT(instance), g_signal_connect(instance, signal, handler, data) })
    {
        g_object_add_weak_pointer(m_state->instance, reinterpret_cast<gpointer*>(&m_state->instance));
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept
        : m_state(std::exchange(other.m_state, nullptr))
    {
    }
    SignalConnection& operator=(SignalConnection&& other) noexcept
    {
        if (this != &other) {
            disconnect();
            m_state = std::exchange(other.m_state, nullptr);
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    void disconnect()
    {
        // The state's address is where the instance's weak pointer points, so it stays put
        // however the connection moves.
        State* state = std::exchange(m_state, nullptr);
        if (!state)
            return;
        if (state->instance) {
            g_signal_handler_disconnect(state->instance, state->handler);
            g_object_remove_weak_pointer(state->instance, reinterpret_cast<gpointer*>(&state->instance));
        }
        delete state;
    }

private:
    struct State {
        GObject* instance;
        gulong handler;
    };
    State* m_state { nullptr };
};

inline SignalConnection connectSignal(gpointer instance, const char* signal, GCallback handler, gpointer data)
{
    return SignalConnection(instance, signal, handler, data);
}

// A subscription to a signal on a bus, cancelled when it goes (or is replaced); it keeps its
// connection alive until then.
//
//     m_updates = DBusSignalSubscription(bus, g_dbus_connection_signal_subscribe(bus, ...));
class DBusSignalSubscription {
public:
    DBusSignalSubscription() = default;
    DBusSignalSubscription(GDBusConnection* connection, guint id)
        : m_connection(connection)
        , m_id(id)
    {
    }
    DBusSignalSubscription(const DBusSignalSubscription&) = delete;
    DBusSignalSubscription& operator=(const DBusSignalSubscription&) = delete;
    DBusSignalSubscription(DBusSignalSubscription&& other) noexcept
        : m_connection(std::move(other.m_connection))
        , m_id(std::exchange(other.m_id, 0))
    {
    }
    DBusSignalSubscription& operator=(DBusSignalSubscription&& other) noexcept
    {
        if (this != &other) {
            unsubscribe();
            m_connection = std::move(other.m_connection);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~DBusSignalSubscription() { unsubscribe(); }

    void unsubscribe()
    {
        if (m_connection && m_id)
            g_dbus_connection_signal_unsubscribe(m_connection, m_id);
        m_connection.reset();
        m_id = 0;
    }

private:
    GRefPtr<GDBusConnection> m_connection;
    guint m_id { 0 };
};

} // namespace gtkbackend
