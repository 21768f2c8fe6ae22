/*
 * Finds the focused application and reports when the focus moves. A query goes to sway if its
 * socket is set, otherwise to Hyprland, otherwise to the accessibility desktop; a chosen
 * compositor that fails to answer gives nothing rather than passing on to the next. Watching keeps
 * one event socket open and feeds its bytes to focusEvents_ from the event loop. The callback
 * carries no application, so its receiver has to ask current().
 */
#include "platform/wlroots/WaylandFrontmostApplication.h"

#include "platform/linux/AtspiDesktop.h"
#include "platform/wlroots/CompositorIpc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>

namespace {

constexpr int requestWaitMs = 1000;
// What the socket keeps unread between two turns of the event loop.
constexpr qint64 eventReadBuffer = 64 << 10;

// A missing pid reads as 0 and leaves the process fields unset. The path stays empty when the link
// cannot be read.
void completeProcess(ApplicationInfo& info, qint64 pid) {
    if (pid <= 0)
        return;
    info.processId = pid;
    info.executablePath = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

} // namespace

ApplicationInfo WaylandFrontmostApplication::fromSwayNode(const QJsonObject& node) {
    ApplicationInfo info;
    const QString appId = node.value("app_id").toString();
    if (!appId.isEmpty()) {
        info.name = appId;
        info.identifier = appId;
        info.applicationId = appId;
    } else {
        // Xwayland windows have no app_id; sway gives their X11 class and instance instead, and
        // applicationId stays empty.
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
    // An empty object, which is also what an unparsable reply becomes, means no focused window.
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
    // The socket has no parent, so it is deleted here; that also ends the connection whose handler
    // captures this.
    delete events_;
}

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
    // Stored before the test below, so a later call replaces the callback while the open socket
    // stays. After a failed connection events_ is still null, and the next call tries again.
    changed_ = std::move(changed);
    if (events_)
        return;
    QString path = CompositorIpc::swaySocket();
    const bool sway = !path.isEmpty();
    if (!sway)
        path = CompositorIpc::hyprlandSocket(".socket2.sock");
    const int fd = path.isEmpty() ? -1 : CompositorIpc::connectToOwnServer(path);
    if (fd < 0)
        return;
    focusEvents_.emplace(sway ? CompositorIpc::FocusEvents::Format::sway
                              : CompositorIpc::FocusEvents::Format::hyprland);
    events_ = new QLocalSocket;
    events_->setReadBufferSize(eventReadBuffer);
    QObject::connect(events_, &QLocalSocket::readyRead, events_, [this] {
        if (focusEvents_->take(events_->readAll()) && changed_)
            changed_();
    });
    // The handler is connected first so that no early bytes go unnoticed. The socket then owns fd
    // and closes it.
    events_->setSocketDescriptor(fd);
    // Hyprland sends events unasked; sway needs this subscription. Its reply passes through
    // focusEvents_ too, which ignores it because it is not a window event.
    if (sway)
        events_->write(CompositorIpc::swayMessage(CompositorIpc::swaySubscribe, R"(["window"])"));
}
