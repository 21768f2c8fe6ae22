/*
 * Describes the application that has the focus and reports when the active window changes.
 * current() queries the X server afresh on each call and caches nothing. observeActivation()
 * stores a callback, selects property events on the root window and installs a native event
 * filter, which invokes the callback when _NET_ACTIVE_WINDOW changes. The callback carries no
 * details, so a listener has to ask current() for them.
 */
#include "platform/x11/X11FrontmostApplication.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Windows.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdlib>

namespace {

// Prefers the UTF-8 title and falls back to the older WM_NAME, whose STRING type is Latin-1.
// Without either the title is empty.
QString windowTitle(xcb_window_t window) {
    if (auto name = X11Connection::property(window, X11Connection::atom("_NET_WM_NAME"),
                                            X11Connection::atom("UTF8_STRING")))
        return QString::fromUtf8(*name);
    if (auto name = X11Connection::property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
        return QString::fromLatin1(*name);
    return {};
}

QString utf8Property(xcb_window_t window, const char* name) {
    const auto value =
        X11Connection::property(window, X11Connection::atom(name), X11Connection::atom("UTF8_STRING"));
    // NULs are removed because a client may store its terminator too, and the value would then not
    // compare equal to the plain name.
    return value ? QString::fromUtf8(*value).remove(QChar(0)) : QString();
}

} // namespace

X11FrontmostApplication::~X11FrontmostApplication() {
    if (filtering_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11FrontmostApplication::observeActivation(std::function<void()> changed) {
    // Stored before the early return, so a second call replaces the callback without installing
    // the filter again.
    changed_ = std::move(changed);
    xcb_connection_t* c = X11Connection::connection();
    if (filtering_ || !c || !QCoreApplication::instance())
        return;
    const xcb_window_t root = X11Connection::rootWindow();
    // Adds property changes to the events this connection already takes from the root window.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    // Setting an event mask replaces this client's whole selection on the window. Leaving out the
    // current mask would cut off the root window events Qt relies on.
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    filtering_ = true;
}

bool X11FrontmostApplication::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !changed_)
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked out: 0x80 | 28 still
    // counts as PropertyNotify, 28.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
    if (property->window == X11Connection::rootWindow() &&
        property->atom == X11Connection::atom("_NET_ACTIVE_WINDOW"))
        changed_();
    // The event is only observed, so Qt still gets to handle it.
    return false;
}

std::optional<ApplicationInfo> X11FrontmostApplication::current() const {
    xcb_connection_t* c = X11Connection::connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t window = X11Windows::clientWindow(X11Windows::focusedWindow());
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;

    ApplicationInfo info;
    // WM_CLASS holds two NUL-terminated strings: the instance name, then the class name.
    if (auto wmClass = X11Connection::property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        // "code\0Code\0" splits into "code", "Code" and an empty rest. value() gives an empty
        // array for a missing part, so a property without a class name leaves the name empty.
        const QList<QByteArray> parts = wmClass->split('\0');
        info.identifier = parts.value(0).isEmpty() ? QString() : QString::fromLocal8Bit(parts.value(0));
        info.name = QString::fromLocal8Bit(parts.value(1));
    }
    info.windowTitle = windowTitle(window);
    info.applicationId = utf8Property(window, "_GTK_APPLICATION_ID");
    info.desktopFileName = utf8Property(window, "_KDE_NET_WM_DESKTOP_FILE");
    // The process id is what the client itself put on the window; zero counts as none. The path
    // stays empty when the /proc link cannot be read, for example after the process has ended.
    if (auto pid = X11Connection::cardinalProperty(window, "_NET_WM_PID"); pid && *pid > 0) {
        info.processId = *pid;
        info.executablePath = QFileInfo(QStringLiteral("/proc/%1/exe").arg(*pid)).symLinkTarget();
    }
    return info;
}
