/*
 * Gives access to Qt's own X11 connection and wraps the common queries on it. native() decides
 * whether the program runs on the xcb platform, and connection() and display() pass its null on,
 * so the other functions turn into empty answers elsewhere. windowProperty() and
 * cardinalProperty() build on atom() and property(). The queries wait for the server's reply; only
 * the atom cache is shared state, and it has a lock.
 */
#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace X11Connection {

namespace {

// Null before the application object exists and on other platforms such as Wayland.
QNativeInterface::QX11Application* native() {
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return app->nativeInterface<QNativeInterface::QX11Application>();
}

} // namespace

xcb_connection_t* connection() {
    auto* x11 = native();
    return x11 ? x11->connection() : nullptr;
}

Display* display() {
    auto* x11 = native();
    return x11 ? x11->display() : nullptr;
}

xcb_window_t rootWindow() {
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_WINDOW_NONE;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Returns the atom for a name, creating it on the server if needed. The lock is not held during
// the round trip, so two threads may both ask for a new name; the server gives both the same atom,
// and the second insert changes nothing.
xcb_atom_t atom(const char* name) {
    // Front-application reads run on worker threads as well as the GUI thread.
    static QMutex mutex;
    static QHash<QByteArray, xcb_atom_t> cache;
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_ATOM_NONE;
    const QByteArray key(name);
    {
        const QMutexLocker lock(&mutex);
        if (auto it = cache.constFind(key); it != cache.cend())
            return it.value();
    }
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    // A failure is not cached, so the next call asks again.
    if (result != XCB_ATOM_NONE) {
        const QMutexLocker lock(&mutex);
        cache.insert(key, result);
    }
    return result;
}

bool hasXTest() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // xcb caches this reply and keeps ownership of it, so it must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
    return extension && extension->present;
}

std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                   quint32 maxLength) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return std::nullopt;
    // The length is in 4-byte units, rounded up: maxLength 5 asks for 2 units and may return 8
    // bytes. A longer value is cut without notice.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, (maxLength + 3) / 4), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<QByteArray> result;
    // Type none means that the window lacks the property. A property of another type than the one
    // asked for gives an empty array instead, which is why the callers below check the size.
    if (reply->type != XCB_ATOM_NONE) {
        const int length = xcb_get_property_value_length(reply);
        result = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    std::free(reply);
    return result;
}

std::optional<xcb_window_t> windowProperty(xcb_window_t window, const char* name) {
    auto bytes = property(window, atom(name), XCB_ATOM_WINDOW, 4);
    if (!bytes || bytes->size() < 4)
        return std::nullopt;
    xcb_window_t value = 0;
    // Copied because the byte array promises no alignment for a 32-bit read.
    std::memcpy(&value, bytes->constData(), sizeof value);
    return value;
}

std::optional<quint32> cardinalProperty(xcb_window_t window, const char* name) {
    auto bytes = property(window, atom(name), XCB_ATOM_CARDINAL, 4);
    if (!bytes || bytes->size() < 4)
        return std::nullopt;
    quint32 value = 0;
    std::memcpy(&value, bytes->constData(), sizeof value);
    return value;
}

} // namespace X11Connection
