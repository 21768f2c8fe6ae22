#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The window managers' own sockets that name the focused window: sway's IPC (`SWAYSOCK`, i3's message
// format) and Hyprland's request socket. Blocking calls with a bound; safe from any thread.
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
QString hyprlandSocket(const QString& name); // ".socket.sock" for requests, ".socket2.sock" for events

// A request and its whole reply, at most timeoutMs; nothing when the socket does not answer.
std::optional<QByteArray> swayRequest(const QString& socket, quint32 type, const QByteArray& payload,
                                      int timeoutMs);
std::optional<QByteArray> hyprlandRequest(const QString& socket, const QByteArray& request, int timeoutMs);

} // namespace CompositorIpc
