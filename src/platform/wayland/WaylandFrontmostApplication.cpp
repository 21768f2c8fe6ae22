/*
 * Finds the application that has the focus and reports when the focus moves. current asks sway if
 * it has a socket, then Hyprland, and turns to the accessibility desktop only when neither has
 * one. observeActivation holds a lasting connection to the compositor's events, whose bytes
 * readEvents collects in buffer_ and reduces to a plain callback. The callback names no window, so
 * the details have to come from current.
 */
#include "platform/wayland/WaylandFrontmostApplication.h"

#include "platform/linux/AtspiDesktop.h"
#include "platform/wayland/CompositorIpc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>

namespace {

constexpr int requestWaitMs = 1000;
// The top bit marks an event in i3's format, which keeps it apart from replies such as the one to
// the subscription.
constexpr quint32 swayWindowEvent = 0x80000003;

// A pid of zero or less means none was given and leaves info as it is. The path comes out empty
// when the link cannot be read.
void completeProcess(ApplicationInfo& info, qint64 pid) {
    if (pid <= 0)
        return;
    info.processId = pid;
    info.executablePath = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

} // namespace

ApplicationInfo WaylandFrontmostApplication::fromSwayNode(const QJsonObject& node) {
    ApplicationInfo info;
    // Wayland windows have an app_id. Xwayland windows have none and are named by their X11 class
    // and instance, with applicationId left unset.
    const QString appId = node.value("app_id").toString();
    if (!appId.isEmpty()) {
        info.name = appId;
        info.identifier = appId;
        info.applicationId = appId;
    } else {
        const QJsonObject properties = node.value("window_properties").toObject();
        info.name = properties.value("class").toString();
        info.identifier = properties.value("instance").toString();
    }
    info.windowTitle = node.value("name").toString();
    completeProcess(info, node.value("pid").toInteger());
    return info;
}

std::optional<ApplicationInfo> WaylandFrontmostApplication::fromHyprlandWindow(const QJsonObject& window) {
    const QString className = window.value("class").toString();
    // An object with neither class nor pid is no window. One with a pid but no class is still
    // reported, under an empty name.
    if (className.isEmpty() && !window.contains("pid"))
        return std::nullopt;
    ApplicationInfo info;
    info.name = className;
    info.identifier = window.value("initialClass").toString(className);
    info.applicationId = className;
    info.windowTitle = window.value("title").toString();
    completeProcess(info, window.value("pid").toInteger());
    return info;
}

WaylandFrontmostApplication::WaylandFrontmostApplication() = default;

WaylandFrontmostApplication::~WaylandFrontmostApplication() {
    delete events_;
}

// A compositor whose socket is known but gives no reply ends the search with nothing; the next
// source is not tried.
std::optional<ApplicationInfo> WaylandFrontmostApplication::current() const {
    if (const QString sway = CompositorIpc::swaySocket(); !sway.isEmpty()) {
        const auto reply = CompositorIpc::swayRequest(sway, CompositorIpc::swayGetTree, {}, requestWaitMs);
        if (!reply)
            return std::nullopt;
        const auto node = CompositorIpc::focusedSwayNode(QJsonDocument::fromJson(*reply).object(),
                                                         QCoreApplication::applicationPid());
        return node ? std::optional(fromSwayNode(*node)) : std::nullopt;
    }
    if (const QString hyprland = CompositorIpc::hyprlandSocket(".socket.sock"); !hyprland.isEmpty()) {
        const auto reply = CompositorIpc::hyprlandRequest(hyprland, "j/activewindow", requestWaitMs);
        return reply ? fromHyprlandWindow(QJsonDocument::fromJson(*reply).object()) : std::nullopt;
    }
    const auto active = AtspiDesktop::activeApplication();
    if (!active)
        return std::nullopt;
    ApplicationInfo info;
    info.name = active->name;
    info.identifier = active->name;
    completeProcess(info, active->processId);
    return info;
}

void WaylandFrontmostApplication::observeActivation(std::function<void()> changed) {
    // A later call only replaces the callback and keeps the open socket. Where neither compositor
    // has a socket, the callback is stored but nothing calls it.
    changed_ = std::move(changed);
    if (events_)
        return;
    QString path = CompositorIpc::swaySocket();
    const bool sway = !path.isEmpty();
    if (!sway)
        path = CompositorIpc::hyprlandSocket(".socket2.sock");
    if (path.isEmpty())
        return;
    events_ = new QLocalSocket;
    QObject::connect(events_, &QLocalSocket::readyRead, events_, [this] { readEvents(); });
    events_->connectToServer(path);
    // Sway sends events only to a client that subscribes; Hyprland's event socket sends them
    // unasked.
    if (sway)
        events_->write(CompositorIpc::swayMessage(CompositorIpc::swaySubscribe, R"(["window"])"));
}

void WaylandFrontmostApplication::readEvents() {
    // A read may end in the middle of a message, so the rest stays in buffer_ for the next one.
    buffer_ += events_->readAll();
    bool focusMoved = false;
    if (!CompositorIpc::swaySocket().isEmpty()) {
        // The loop ends at an incomplete message. A remainder such as "i3-" is the beginning of
        // the magic and is kept by the check below.
        while (auto message = CompositorIpc::takeSwayMessage(buffer_)) {
            if (message->first == swayWindowEvent &&
                QJsonDocument::fromJson(message->second).object().value("change").toString() == "focus")
                focusMoved = true;
        }
        // Not sway's format: nothing more will make sense.
        if (!buffer_.isEmpty() &&
            !buffer_.startsWith(QByteArray(CompositorIpc::swayMagic).left(buffer_.size())))
            buffer_.clear();
    } else {
        // Hyprland: one "event>>data" line each.
        qsizetype end;
        // The ">>" belongs to the test: it keeps out "activewindowv2>>", which Hyprland sends for
        // the same change.
        while ((end = buffer_.indexOf('\n')) >= 0) {
            if (buffer_.startsWith("activewindow>>"))
                focusMoved = true;
            buffer_.remove(0, end + 1);
        }
    }
    // Called after the loops, so several focus events in one read give one call, made when buffer_
    // is settled.
    if (focusMoved && changed_)
        changed_();
}
