#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The window managers' own sockets that name the focused window: sway's IPC (`SWAYSOCK`, i3's message
// format) and Hyprland's request socket. Blocking calls with a bound; safe from any thread. Only a socket
// served by this user counts: another user can leave one where a compositor's was (under /tmp).
namespace CompositorIpc {

inline constexpr quint32 swayGetTree = 4;
inline constexpr quint32 swaySubscribe = 2;
inline constexpr char swayMagic[] = "i3-ipc";

// One sway message: the magic, the payload's length and the type (native byte order), then the payload.
QByteArray swayMessage(quint32 type, const QByteArray& payload);
// Takes one whole message off the front of buffer; nothing while it is incomplete or not sway's.
std::optional<std::pair<quint32, QByteArray>> takeSwayMessage(QByteArray& buffer);

// The focused window of a sway tree (get_tree's reply), or nothing. Windows of the process ownPid are
// passed over: sway marks a window that takes no keyboard focus (the recording indicator through
// Xwayland) as focused while the keys still go to the window before it.
std::optional<QJsonObject> focusedSwayNode(const QJsonObject& tree, qint64 ownPid);

QString swaySocket();
// ".socket.sock" for requests, ".socket2.sock" for events. In the shared /tmp/hypr of older versions only a
// folder and socket of this user's count.
QString hyprlandSocket(const QString& name);

// A connected socket (close it) whose server runs as this user, or -1.
int connectToOwnServer(const QString& path);

// A request and its whole reply, at most timeoutMs; nothing when the socket does not answer.
std::optional<QByteArray> swayRequest(const QString& socket, quint32 type, const QByteArray& payload,
                                      int timeoutMs);
std::optional<QByteArray> hyprlandRequest(const QString& socket, const QByteArray& request, int timeoutMs);

// The focus changes in a window manager's event stream (sway's subscription to window events, Hyprland's
// event socket), taken as the bytes arrive. An event too long to be a focus change is passed over without
// being kept, so what is buffered stays bounded whatever the other end sends.
class FocusEvents {
public:
    enum class Format { sway, hyprland };

    explicit FocusEvents(Format format);

    // True when an event these bytes complete says the focus moved.
    bool take(QByteArrayView bytes);
    qsizetype buffered() const { return buffer_.size(); }

private:
    bool takeSway(QByteArrayView bytes);
    bool takeHyprland(QByteArrayView bytes);

    Format format_;
    QByteArray buffer_;
    qsizetype skipping_ = 0; // sway: bytes of an overlong message still to come
    bool overlongLine_ = false;
};

} // namespace CompositorIpc
