/*
 * Relays Wayland traffic between clients and a compositor over Unix sockets, and drops the
 * announcements of chosen interfaces. start() binds the socket and launches a thread that runs
 * serve(), which polls all the sockets. Data that arrives goes through receive(), is cut into
 * whole messages by pass(), and leaves through send() together with its file descriptors. The
 * destructor wakes the thread through a pipe and joins it before closing what it polls.
 */
#include "support/HiddenGlobals.h"

#include <QByteArray>
#include <QSet>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Fixed by the Wayland protocol: the display is object 1 on every connection, its request 1
// creates a registry, and a registry's event 0 announces a global.
constexpr uint32_t displayObject = 1;
constexpr uint32_t getRegistryRequest = 1;
constexpr uint32_t globalEvent = 0;
constexpr size_t mostFds = 253; // the kernel's limit for one message

// One direction of one client's connection: bytes waiting to make whole messages, and the file descriptors
// that came with them.
struct Stream {
    int from = -1;
    int to = -1;
    QByteArray pending;
    std::vector<int> fds;
};

// The two streams share two sockets crosswise: up.from is also down.to, and down.from is also
// up.to.
struct Connection {
    Stream up;   // client to compositor
    Stream down; // compositor to client
    // Object ids this client gave its registries. Opcode 0 means something else on other objects,
    // so pass() needs them to recognise an announcement.
    QSet<uint32_t> registries;

    // Closing the two from ends closes both sockets once; closing the to ends as well would hit
    // the same numbers again. Descriptors still waiting to be sent belong to the connection and go
    // with it.
    ~Connection() {
        for (int fd : up.fds)
            ::close(fd);
        for (int fd : down.fds)
            ::close(fd);
        ::close(up.from);
        ::close(down.from);
    }
};

// Copies instead of casting, since at need not be aligned for a uint32_t. Wayland words are in the
// host's byte order, so nothing is swapped. The caller makes sure four bytes are there.
uint32_t word(const QByteArray& bytes, qsizetype at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}

// Reads once per call, after poll() reported the socket, so a quiet peer does not block the other
// connections. False means the peer hung up or the read failed, and serve() then drops the
// connection.
bool receive(Stream& stream) {
    char data[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * mostFds)];
    iovec io{data, sizeof data};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do {
        // Close-on-exec keeps children the test starts from inheriting descriptors that are merely
        // passing through.
        n = ::recvmsg(stream.from, &message, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len counts the header too. With a 16-byte header and a length of 24, 8 bytes
        // remain, which is two descriptors.
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const int* fds = reinterpret_cast<const int*>(CMSG_DATA(header));
        stream.fds.insert(stream.fds.end(), fds, fds + count);
    }
    stream.pending.append(data, n);
    return true;
}

// Sends the bytes with the file descriptors received so far: a descriptor goes no later than the message
// that carries it. Descriptors without bytes wait for the next ones (a stream carries none alone).
bool send(Stream& stream, const QByteArray& bytes) {
    qsizetype sent = 0;
    // sendmsg() may take only part of the bytes, so the loop goes on from where it stopped.
    while (sent < bytes.size()) {
        iovec io{const_cast<char*>(bytes.constData()) + sent, size_t(bytes.size() - sent)};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * mostFds)];
        const size_t count = std::min(stream.fds.size(), mostFds);
        if (count > 0) {
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int) * count);
            std::memcpy(CMSG_DATA(header), stream.fds.data(), sizeof(int) * count);
        }
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and end the
        // whole test process.
        const ssize_t n = ::sendmsg(stream.to, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // The kernel has put its own references into the message, so these copies are closed.
        // Erasing them also keeps a second round, after a partial send, from sending them again.
        for (size_t i = 0; i < count; ++i)
            ::close(stream.fds[i]);
        stream.fds.erase(stream.fds.begin(), stream.fds.begin() + qsizetype(count));
        sent += n;
    }
    return true;
}

// Passes on the whole messages that have come, leaving out the globals of the hidden interfaces.
bool pass(Stream& stream, Connection& connection, const QStringList& hidden, bool fromCompositor,
          std::atomic<int>& hiddenSoFar) {
    QByteArray out;
    qsizetype at = 0;
    // A message starts with 8 bytes: the object id, then a word with the size in its upper half
    // and the opcode in its lower. The word 0x000c0001 is 12 bytes long with opcode 1.
    while (stream.pending.size() - at >= 8) {
        const uint32_t object = word(stream.pending, at);
        const uint32_t sizeAndOpcode = word(stream.pending, at + 4);
        const qsizetype size = qsizetype(sizeAndOpcode >> 16);
        const uint32_t opcode = sizeAndOpcode & 0xffff;
        // The size includes the header, so less than 8 is malformed; a size of 0 would also keep
        // this loop from ever advancing.
        if (size < 8)
            return false;
        // The rest of this message has not arrived; what is here stays in pending for the next
        // receive().
        if (stream.pending.size() - at < size)
            break;
        bool keep = true;
        // The request's argument at offset 8 is the id the client chose for the new registry. It
        // is noted before the request is forwarded, so no announcement can arrive for an unknown
        // registry.
        if (!fromCompositor && object == displayObject && opcode == getRegistryRequest && size >= 12) {
            connection.registries.insert(word(stream.pending, at + 8));
        } else if (fromCompositor && connection.registries.contains(object) && opcode == globalEvent &&
                   size >= 16) {
            // After the header come the global's number at 8, the length of the interface name at
            // 12 and its text at 16. The length counts the closing zero byte: wl_shm is sent with
            // 7, and 6 characters are compared. A length that would run past the message is not
            // read, and that message is passed on.
            const uint32_t length = word(stream.pending, at + 12);
            if (length > 0 && 16 + qsizetype(length) <= size)
                keep = !hidden.contains(QString::fromUtf8(stream.pending.constData() + at + 16, length - 1));
            if (!keep)
                ++hiddenSoFar;
        }
        if (keep)
            out.append(stream.pending.constData() + at, size);
        at += size;
    }
    stream.pending.remove(0, at);
    return send(stream, out);
}

} // namespace

// The byte in the pipe ends the poll() in serve(). Joining comes before closing because the thread
// still uses these descriptors. After a failed start() there is no thread to join, and descriptors
// still at -1 are skipped.
HiddenGlobals::~HiddenGlobals() {
    if (thread_.joinable()) {
        const char stop = 1;
        (void)::write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listener_, stopPipe_[0], stopPipe_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HiddenGlobals::start(const QString& compositorSocket) {
    compositor_ = compositorSocket;
    const QByteArray path = socket().toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path must leave room for a closing zero byte in sun_path: where that holds 108 bytes, 107
    // is the longest accepted. The byte itself comes from the zeroed address.
    if (!dir_.isValid() || size_t(path.size()) >= sizeof address.sun_path ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0)
        return false;
    // The socket is already listening, so a client may connect as soon as start() returns.
    // compositor_ is set by now too, and the thread reads it without a lock.
    thread_ = std::thread([this] { serve(); });
    return true;
}

// Returning from here destroys the connections, which closes their sockets and so disconnects the
// clients.
void HiddenGlobals::serve() {
    std::vector<std::unique_ptr<Connection>> connections;
    const QByteArray target = compositor_.toLocal8Bit();
    for (;;) {
        // Built anew each round, because connections come and go and the indexes below must match
        // the current list.
        std::vector<pollfd> fds = {{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& connection : connections) {
            fds.push_back({connection->up.from, POLLIN, 0});
            fds.push_back({connection->down.from, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        // Index 2 + 2i is a client's side, 3 + 2i the compositor's; a connection that ends on either side
        // ends on both.
        std::vector<std::unique_ptr<Connection>> open;
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = *connections[i];
            bool alive = true;
            // The client's side goes first. If it ends the connection, the compositor's side is
            // not read any more.
            for (const bool fromCompositor : {false, true}) {
                const short events = fds[2 + 2 * i + (fromCompositor ? 1 : 0)].revents;
                Stream& stream = fromCompositor ? connection.down : connection.up;
                // Any event leads to a read, hang-ups and errors included: receive() takes what
                // data is left, or returns false and ends the connection.
                if (alive && events &&
                    !(receive(stream) && pass(stream, connection, hidden_, fromCompositor, hiddenSoFar_)))
                    alive = false;
            }
            if (alive)
                open.push_back(std::move(connections[i]));
        }
        // New clients join after the loop above, as fds has no entries for them in this round.
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Each client gets a compositor connection of its own, since object ids are counted
            // per connection.
            const int compositor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, target.constData(),
                        std::min(size_t(target.size()), sizeof address.sun_path - 1));
            if (client >= 0 && compositor >= 0 &&
                ::connect(compositor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                auto connection = std::make_unique<Connection>();
                connection->up.from = connection->down.to = client;
                connection->up.to = connection->down.from = compositor;
                open.push_back(std::move(connection));
            } else {
                for (int fd : {client, compositor}) {
                    if (fd >= 0)
                        ::close(fd);
                }
            }
        }
        // Connections not moved to open are destroyed here, and their sockets with them.
        connections = std::move(open);
    }
}
