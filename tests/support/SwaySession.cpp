/*
 * Runs a private sway for a test and points the process environment at it. start() has to succeed
 * first: it writes the config, reads the session's addresses from the child's output and stores
 * the IPC socket path that the other methods use. focusedApplication() and runCommand() make one
 * request per call, while followBindings() keeps its own socket open and handles messages as they
 * arrive.
 */
#include "support/SwaySession.h"

#include "platform/wlroots/CompositorIpc.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr quint32 runCommandType = 0;
// sway sets the high bit on events, so they cannot be confused with replies, which carry the type
// of their request.
constexpr quint32 bindingEvent = 0x80000005;

} // namespace

SwaySession::~SwaySession() {
    bindings_.abort();
    process_.stop();
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("SWAYSOCK");
    if (!savedDisplay_.isEmpty())
        qputenv("DISPLAY", savedDisplay_);
    if (!savedPlatform_.isEmpty())
        qputenv("QT_QPA_PLATFORM", savedPlatform_);
    qputenv("XDG_SESSION_TYPE", "x11");
}

bool SwaySession::start(const QByteArray& config) {
    const QString configPath = dir_.filePath("sway.conf");
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        return false;
    // Flushes the buffered config to disk before sway is started to read it.
    file.close();
    // The script's command prints the session's addresses and stays until the test closes its input.
    const QString script = QStringLiteral(CORVELLAN_SOURCE_DIR "/scripts/sway-session");
    if (!process_.start(script, {"--config", configPath, "sh", "-c",
                                 "echo \"sway $WAYLAND_DISPLAY $SWAYSOCK $DISPLAY\"; exec cat >/dev/null"}))
        return false;
    const auto line = process_.waitForLine("sway ", std::chrono::seconds(40));
    if (!line)
        return false;
    // With Xwayland the line may read "sway wayland-1 /run/sway.sock :1", which gives four parts.
    // Without it $DISPLAY is empty, trimming drops the trailing space and three parts remain.
    const QStringList parts = line->trimmed().split(' ');
    if (parts.size() < 3)
        return false;
    swaySocket_ = parts.at(2);
    savedDisplay_ = qgetenv("DISPLAY");
    qputenv("WAYLAND_DISPLAY", parts.at(1).toLocal8Bit());
    qputenv("SWAYSOCK", swaySocket_.toLocal8Bit());
    qputenv("XDG_SESSION_TYPE", "wayland");
    // sway's Xwayland, where there is one; never the desktop session's own X server.
    if (parts.size() > 3)
        qputenv("DISPLAY", parts.at(3).toLocal8Bit());
    else
        qunsetenv("DISPLAY");
    savedPlatform_ = qgetenv("QT_QPA_PLATFORM");
    // Cleared so that Qt children are not held to the platform plugin set for the test process.
    qunsetenv("QT_QPA_PLATFORM");
    return true;
}

QString SwaySession::focusedApplication() const {
    const auto tree = CompositorIpc::swayRequest(swaySocket_, CompositorIpc::swayGetTree, {}, 2000);
    if (!tree)
        return {};
    const auto node = CompositorIpc::focusedSwayNode(QJsonDocument::fromJson(*tree).object(), 0);
    if (!node)
        return {};
    const QString appId = node->value("app_id").toString();
    // For X11 windows sway reports app_id as null, which toString() turns into an empty string, so
    // the window class is used instead.
    return appId.isEmpty() ? node->value("window_properties").toObject().value("class").toString() : appId;
}

bool SwaySession::runCommand(const QString& command) const {
    const auto reply = CompositorIpc::swayRequest(swaySocket_, runCommandType, command.toUtf8(), 2000);
    // sway answers with an array of results, and the first one decides. An empty or unreadable
    // reply falls through to false.
    return reply && QJsonDocument::fromJson(*reply).array().at(0).toObject().value("success").toBool();
}

bool SwaySession::followBindings(std::function<void(const QString&)> run) {
    QObject::connect(&bindings_, &QLocalSocket::readyRead, &bindings_, [this, run] {
        // A command that waits runs the event loop, where the socket announces no more data until this
        // handler returns: what came meanwhile is read before the next message is taken.
        while (auto message = CompositorIpc::takeSwayMessage(pending_ += bindings_.readAll())) {
            // Other messages are dropped, including the answer to the subscription, which arrives
            // through this handler too.
            if (message->first == bindingEvent)
                run(QJsonDocument::fromJson(message->second)
                        .object()
                        .value("binding")
                        .toObject()
                        .value("command")
                        .toString());
        }
    });
    bindings_.connectToServer(swaySocket_);
    if (!bindings_.waitForConnected(2000))
        return false;
    bindings_.write(CompositorIpc::swayMessage(CompositorIpc::swaySubscribe, R"(["binding"])"));
    if (!bindings_.waitForBytesWritten(2000) || !bindings_.waitForReadyRead(2000))
        return false;
    // The subscription's own answer comes first.
    return true;
}
