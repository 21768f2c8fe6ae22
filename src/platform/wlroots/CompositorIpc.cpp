/*
 * Talks to sway and Hyprland over their Unix sockets, with single requests and with a parser that
 * spots focus changes in an event stream. Each request opens its own connection, writes, reads
 * until the reply is whole and closes, so requests share no state. Sway's messages are framed by a
 * length in both directions, while a Hyprland reply ends when the peer hangs up and its events end
 * at a newline. FocusEvents keeps unfinished input between calls and needs the stream's bytes in
 * order.
 */
#include "platform/wlroots/CompositorIpc.h"

#include "platform/SocketPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace CompositorIpc {

namespace {

// Magic, length and type: 14 bytes before the payload.
constexpr qsizetype headerSize = 6 + 4 + 4;
constexpr qsizetype largestReply = 64 << 20;
// A focus event is a few kilobytes; anything much longer is skipped unread.
constexpr qsizetype largestSwayEvent = 1 << 20;
constexpr qsizetype longestHyprlandLine = 64 << 10;
// The top bit marks an event in i3's format, as opposed to a reply; the rest is the event's
// number.
constexpr quint32 swayWindowEvent = 0x80000003;

// A folder or socket of this user that only this user can change.
bool isOwnEntry(const QString& path, mode_t type) {
    struct stat status {};
    // lstat judges a symbolic link as itself, so a link fails the type test. Write permission for
    // others matters only on the folder, where it would let them replace entries.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & S_IFMT) == type &&
           status.st_uid == ::getuid() && (type == S_IFSOCK || (status.st_mode & (S_IWGRP | S_IWOTH)) == 0);
}

} // namespace

int connectToOwnServer(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    // Room must remain for the closing zero, which the zeroed address supplies: with Linux's
    // 108-byte sun_path, 107 bytes fit.
    if (native.isEmpty() || size_t(native.size()) >= sizeof address.sun_path)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // The peer is checked on the connected socket, so the verdict is about the server really
    // reached, not about the file at the path.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !SocketPeer::isThisUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        // Without MSG_NOSIGNAL, a peer that has hung up would raise SIGPIPE and could end the
        // process.
        const ssize_t n =
            ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// Reads until done says the buffer is whole, the peer hangs up (then whole means what came) or time runs out.
template <typename Done> std::optional<QByteArray> readUntil(int fd, int timeoutMs, Done done) {
    QByteArray buffer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!done(buffer)) {
        pollfd ready{fd, POLLIN, 0};
        // One deadline covers the whole reply, so a peer that sends in trickles gains no time.
        if (::poll(&ready, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0)
            return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // What came before a hang-up is returned even if done never agreed, so a caller with
        // framed messages has to check it again.
        if (n <= 0)
            return n == 0 ? std::optional(buffer) : std::nullopt;
        buffer.append(chunk, n);
        if (buffer.size() > largestReply)
            return std::nullopt;
    }
    return buffer;
}

} // namespace

// An empty payload with type 4 gives 14 bytes: the magic, a zero length and the 4.
QByteArray swayMessage(quint32 type, const QByteArray& payload) {
    QByteArray message(swayMagic, 6);
    const quint32 length = quint32(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    return message + payload;
}

// The buffer changes only when a message is taken. With a length of 10, a buffer of 20 bytes is
// left alone, and one of 30 loses its first 24.
std::optional<std::pair<quint32, QByteArray>> takeSwayMessage(QByteArray& buffer) {
    if (buffer.size() < headerSize || !buffer.startsWith(swayMagic))
        return std::nullopt;
    quint32 length = 0;
    quint32 type = 0;
    std::memcpy(&length, buffer.constData() + 6, 4);
    std::memcpy(&type, buffer.constData() + 10, 4);
    if (buffer.size() - headerSize < qsizetype(length))
        return std::nullopt;
    QByteArray payload = buffer.mid(headerSize, length);
    buffer.remove(0, headerSize + length);
    return std::pair{type, payload};
}

namespace {

// ownOnly lets the parent try its next child; found and nothing both end the walk.
enum class Walk { found, ownOnly, nothing };

// Follows the focus order down from node: each container lists its children most recently focused first.
// The program's own windows are passed over for the one focused before them; an output or workspace
// whose focus leads nowhere ends the walk.
Walk walkFocus(const QJsonObject& node, qint64 ownPid, QJsonObject& found) {
    if (node.contains("pid")) {
        if (node.value("pid").toInteger() == ownPid)
            return Walk::ownOnly;
        found = node;
        return Walk::found;
    }
    // The focus list holds only ids, which may name tiled or floating children, so both kinds are
    // indexed together.
    QHash<qint64, QJsonObject> children;
    for (const char* kind : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(kind).toArray())
            children.insert(child.toObject().value("id").toInteger(), child.toObject());
    }
    for (const QJsonValue& id : node.value("focus").toArray()) {
        const auto child = children.constFind(id.toInteger());
        if (child == children.cend())
            continue;
        const Walk walk = walkFocus(*child, ownPid, found);
        if (walk != Walk::ownOnly)
            return walk;
    }
    // An empty focus list is a dead end. Otherwise each listed child was the program's own or
    // unknown, and the parent goes on: with focus [7, 5] and 7 being its own window, 5 is tried
    // next.
    return node.value("focus").toArray().isEmpty() ? Walk::nothing : Walk::ownOnly;
}

} // namespace

std::optional<QJsonObject> focusedSwayNode(const QJsonObject& tree, qint64 ownPid) {
    QJsonObject found;
    if (walkFocus(tree, ownPid, found) == Walk::found)
        return found;
    return std::nullopt;
}

QString swaySocket() {
    return qEnvironmentVariable("SWAYSOCK");
}

QString hyprlandSocket(const QString& name) {
    const QString signature = qEnvironmentVariable("HYPRLAND_INSTANCE_SIGNATURE");
    if (signature.isEmpty())
        return {};
    // Newer versions keep their sockets in the runtime folder, which is the user's own.
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty()) {
        const QString path = QDir(runtime + "/hypr").filePath(signature + "/" + name);
        if (QFile::exists(path))
            return path;
    }
    // Older ones under /tmp, where any user may have made the folder first.
    const QString folder = QDir(QStringLiteral("/tmp/hypr")).filePath(signature);
    const QString path = folder + "/" + name;
    // Both are checked: a folder that others cannot write to keeps them from swapping the socket
    // inside it.
    if (isOwnEntry(folder, S_IFDIR) && isOwnEntry(path, S_IFSOCK))
        return path;
    return {};
}

std::optional<QByteArray> swayRequest(const QString& socket, quint32 type, const QByteArray& payload,
                                      int timeoutMs) {
    const int fd = connectToOwnServer(socket);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> reply;
    if (writeAll(fd, swayMessage(type, payload))) {
        // takeSwayMessage consumes what it parses, so the test works on a copy and leaves the
        // buffer whole for the real parse.
        auto whole = readUntil(fd, timeoutMs, [](const QByteArray& buffer) {
            QByteArray copy = buffer;
            return takeSwayMessage(copy).has_value();
        });
        if (whole) {
            // Parsed again because a hang-up can leave a partial message; a reply carries its
            // request's type.
            if (auto message = takeSwayMessage(*whole); message && message->first == type)
                reply = message->second;
        }
    }
    ::close(fd);
    return reply;
}

// The test never says done, so only the hang-up completes the reply; running out of time gives
// nothing.
std::optional<QByteArray> hyprlandRequest(const QString& socket, const QByteArray& request, int timeoutMs) {
    const int fd = connectToOwnServer(socket);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> reply;
    // Hyprland answers and hangs up.
    if (writeAll(fd, request))
        reply = readUntil(fd, timeoutMs, [](const QByteArray&) { return false; });
    ::close(fd);
    return reply;
}

FocusEvents::FocusEvents(Format format) : format_(format) {}

bool FocusEvents::take(QByteArrayView bytes) {
    // With 100 bytes left to skip and 150 arriving, the last 50 go to the parser.
    if (skipping_ > 0) {
        const qsizetype skipped = std::min(skipping_, bytes.size());
        skipping_ -= skipped;
        bytes = bytes.sliced(skipped);
    }
    return format_ == Format::sway ? takeSway(bytes) : takeHyprland(bytes);
}

bool FocusEvents::takeSway(QByteArrayView bytes) {
    buffer_ += bytes;
    bool focusMoved = false;
    // One read may complete several messages; they yield a single true however many moved the
    // focus.
    while (auto message = takeSwayMessage(buffer_)) {
        if (message->first == swayWindowEvent &&
            QJsonDocument::fromJson(message->second).object().value("change").toString() == "focus")
            focusMoved = true;
    }
    // Not sway's format: nothing more will make sense.
    if (!buffer_.startsWith(QByteArray(swayMagic).left(buffer_.size()))) {
        // Only as much of the magic as has arrived is compared: "i3-" is kept, "i3x" is dropped.
        buffer_.clear();
        return focusMoved;
    }
    if (buffer_.size() >= headerSize) {
        quint32 length = 0;
        std::memcpy(&length, buffer_.constData() + 6, 4);
        // The loop above took every whole message, so part of this one is still to come. A length
        // of 2000000 with 65536 bytes buffered leaves 14 + 2000000 - 65536 = 1934478 to skip.
        if (qint64(length) > largestSwayEvent) {
            // The stream stays in step: what is left of the message is passed over as it comes.
            skipping_ = headerSize + qsizetype(length) - buffer_.size();
            buffer_.clear();
        }
    }
    return focusMoved;
}

// A line may be split between calls: "activewin" waits in buffer_ until "dow>>a,b" and its newline
// arrive. The ">>" in the test keeps longer event names with the same start from matching.
bool FocusEvents::takeHyprland(QByteArrayView bytes) {
    bool focusMoved = false;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView part = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (!overlongLine_)
            buffer_ += part;
        if (buffer_.size() > longestHyprlandLine) {
            // Passed over up to its line end.
            overlongLine_ = true;
            buffer_.clear();
        }
        if (end < 0)
            break;
        // One "event>>data" line each.
        if (!overlongLine_ && buffer_.startsWith("activewindow>>"))
            focusMoved = true;
        // The line end also closes an overlong line, so the next one is read normally.
        overlongLine_ = false;
        buffer_.clear();
    }
    return focusMoved;
}

} // namespace CompositorIpc
