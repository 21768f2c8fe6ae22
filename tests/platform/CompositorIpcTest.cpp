/*
 * Exercises the exchange with Sway and Hyprland over Unix sockets: who may answer a request, which
 * socket path is accepted, and how focus changes are picked out of an event stream. The socket
 * tests fork real servers, change owners and modes, and so run only as root. The stream tests need
 * no socket; they feed bytes straight to FocusEvents and watch both its answer and how much it
 * holds back.
 */
#include "platform/wlroots/CompositorIpc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Has to differ from the user running the tests, because the checks tell the two cases apart by
// comparing with it.
constexpr uid_t otherUser = 65534;

// A window manager's socket served by a child process running as uid, answering one connection with
// reply and hanging up.
class Server {
public:
    // Returns once the child listens or has failed. The child writes one byte to the pipe after
    // listen, so a client that connects after listening() is true cannot come too early.
    Server(const QString& path, uid_t uid, const QByteArray& reply) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        // Encoded before the fork, so that the child has only to copy the bytes.
        const QByteArray native = QFile::encodeName(path);
        child_ = ::fork();
        if (child_ == 0) {
            // Plain system calls only in the child.
            ::close(ready[0]);
            // The group goes first: once the user id is given up, the process may no longer change
            // its group.
            if (uid != ::getuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address was zeroed and one byte is left out of the copy, so the path always ends
            // in a null byte; a longer path is cut.
            std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(fd, 1) != 0)
                ::_exit(4);
            (void)!::write(ready[1], "r", 1);
            // Blocks until a client comes. If none does, the child waits here until the destructor
            // kills it.
            const int peer = ::accept(fd, nullptr, nullptr);
            char request[256];
            (void)!::read(peer, request, sizeof request);
            (void)!::write(peer, reply.constData(), size_t(reply.size()));
            ::_exit(0);
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        // The parent has closed its own write end, so a child that exits early closes the pipe:
        // poll then returns 1 but read returns 0, and listening_ stays false without waiting the
        // full five seconds.
        listening_ = ::poll(&wait, 1, 5000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~Server() {
        // child_ is -1 when the pipe or the fork failed, and kill with -1 would signal every
        // process this user may signal. The wait afterwards reaps the child.
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    bool listening() const { return listening_; }

private:
    pid_t child_ = -1;
    bool listening_ = false;
};

// Sets a variable for the length of a scope and puts the earlier state back. It keeps the name as
// a pointer only, so the name must outlive it, as a literal does.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvironmentVariable() {
        // A null value means the variable was not set, which differs from set but empty, so it is
        // removed again.
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }

private:
    const char* name_;
    QByteArray saved_;
};

bool chown(const QString& path, uid_t uid) {
    // A group of -1 leaves the group as it is.
    return ::chown(QFile::encodeName(path).constData(), uid, gid_t(-1)) == 0;
}

bool chmod(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

// Any user can make a socket where a compositor's was (under /tmp, after it ended); its answers would
// name the focused window.
TEST(CompositorIpc, OnlyASocketServedByThisUserIsAsked) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to serve as another user";
    // The first round, with this user's own server, shows that the same exchange succeeds, so the
    // failure in the second comes from the server's user.
    for (const uid_t uid : {::getuid(), otherUser}) {
        SCOPED_TRACE(uid == otherUser ? "another user's server" : "this user's server");
        // Under /tmp, where the other user can make its socket.
        QTemporaryDir dir(QStringLiteral("/tmp/corvellan-ipc-XXXXXX"));
        ASSERT_TRUE(chmod(dir.path(), 0777));
        const QByteArray tree = R"({"id":1})";
        const QString sway = dir.filePath("sway.sock");
        // Sway's reply is framed with a header, and the request is expected to give back the
        // payload alone; Hyprland's reply is the bare text.
        const Server swayServer(sway, uid, CompositorIpc::swayMessage(CompositorIpc::swayGetTree, tree));
        ASSERT_TRUE(swayServer.listening());
        const QString hyprland = dir.filePath("hypr.sock");
        const Server hyprlandServer(hyprland, uid, R"({"class":"foot"})");
        ASSERT_TRUE(hyprlandServer.listening());

        const auto swayReply = CompositorIpc::swayRequest(sway, CompositorIpc::swayGetTree, {}, 2000);
        const auto hyprlandReply = CompositorIpc::hyprlandRequest(hyprland, "j/activewindow", 2000);
        if (uid == otherUser) {
            EXPECT_FALSE(swayReply.has_value());
            EXPECT_FALSE(hyprlandReply.has_value());
        } else {
            EXPECT_EQ(swayReply, tree);
            EXPECT_EQ(hyprlandReply, R"({"class":"foot"})");
        }
    }
}

// Older Hyprland versions kept their sockets in /tmp/hypr, a folder every user shares.
TEST(CompositorIpc, TheSharedHyprlandFolderCountsOnlyWhereThisUserOwnsItAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    QTemporaryDir runtime;
    // An empty runtime folder, so the lookup finds no socket there and has to consider /tmp/hypr.
    // The folder is declared first and so outlives the variable that points to it.
    const EnvironmentVariable noRuntimeSocket("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QByteArray signature = "corvellan-test-" + QByteArray::number(::getpid());
    const EnvironmentVariable instance("HYPRLAND_INSTANCE_SIGNATURE", signature);
    // False when the folder was already there; then it belongs to someone else and is left in
    // place at the end.
    const bool madeShared = QDir().mkdir("/tmp/hypr");
    const QString folder = "/tmp/hypr/" + QString::fromLatin1(signature);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString socket = folder + "/.socket.sock";
    const Server server(socket, ::getuid(), {});
    ASSERT_TRUE(server.listening());

    struct Case {
        const char* name;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t socketOwner;
        bool counts;
    };
    // Each row after the first changes one thing from the accepted state, so a refusal can be
    // traced to that one owner or mode.
    const Case cases[] = {
        {"this user's", ::getuid(), 0700, ::getuid(), true},
        {"another user's folder", otherUser, 0700, ::getuid(), false},
        {"a folder others may write", ::getuid(), 0777, ::getuid(), false},
        {"another user's socket", ::getuid(), 0700, otherUser, false},
    };
    for (const Case& c : cases) {
        // Sets all three for every row, so nothing carries over from the row before.
        ASSERT_TRUE(chown(folder, c.folderOwner) && chmod(folder, c.folderMode) &&
                    chown(socket, c.socketOwner));
        EXPECT_EQ(CompositorIpc::hyprlandSocket(".socket.sock"), c.counts ? socket : QString()) << c.name;
    }
    // Nothing there at all.
    EXPECT_EQ(CompositorIpc::hyprlandSocket(".socket2.sock"), QString());

    QDir(folder).removeRecursively();
    if (madeShared)
        QDir().rmdir("/tmp/hypr");
}

// A peer that never ends its event (no line end, or a length it never sends) cannot make the program keep
// what it sends; the stream is read on after it.
TEST(CompositorIpc, AnOverlongEventIsPassedOverWithoutBeingKept) {
    using Format = CompositorIpc::FocusEvents::Format;
    const QByteArray swayFocus =
        CompositorIpc::swayMessage(0x80000003, R"({"change":"focus","container":{"id":7}})");
    const QByteArray chunk(64 << 10, 'x');
    // The chunks add up to eight times this bound, so a reader that kept them would exceed it long
    // before the last one.
    constexpr qsizetype bound = 2 << 20;
    constexpr int chunks = 256; // 16 MiB

    struct Case {
        const char* name;
        Format format;
        QByteArray start; // the overlong event's beginning
        QByteArray end;   // its end once the chunks have come, when it has one
        QByteArray next;  // a focus change after it
    };
    // A Sway header is 14 bytes: 6 fixed, 4 of length and 4 of type, the lowest byte first. The
    // bytes ffffff7f announce 2147483647 bytes, far more than ever come. In the last row the
    // header announces 256 x 65536 = 16777216 bytes, exactly what the chunks deliver, so it needs
    // no separate end.
    const Case cases[] = {
        {"Hyprland line without its end", Format::hyprland, "activewindow>>", {}, {}},
        {"Hyprland line ended late", Format::hyprland, "openlayer>>", "\n", "activewindow>>foot,notes\n"},
        {"sway message longer than it sends",
         Format::sway,
         CompositorIpc::swayMessage(0x80000003, {}).left(6) + QByteArray::fromHex("ffffff7f03000080"),
         {},
         {}},
        {"sway message ended late",
         Format::sway,
         CompositorIpc::swayMessage(0x80000003, QByteArray(chunks * chunk.size(), 'x')).left(14),
         {},
         swayFocus},
    };
    for (const Case& c : cases) {
        CompositorIpc::FocusEvents events(c.format);
        EXPECT_FALSE(events.take(c.start)) << c.name;
        qsizetype mostBuffered = 0;
        for (int i = 0; i < chunks; ++i) {
            EXPECT_FALSE(events.take(chunk)) << c.name;
            // Measured after every chunk, since a look at the end alone would miss a buffer that
            // grew and was then emptied.
            mostBuffered = std::max(mostBuffered, events.buffered());
        }
        EXPECT_FALSE(events.take(c.end)) << c.name;
        EXPECT_LE(mostBuffered, bound) << c.name;
        if (!c.next.isEmpty()) {
            // Succeeds only if the reader found the exact end of the skipped event; one byte off
            // and this event would be misread.
            EXPECT_TRUE(events.take(c.next)) << c.name << ": the event after it was lost";
            EXPECT_EQ(events.buffered(), 0) << c.name;
        }
    }
}

TEST(CompositorIpc, FocusChangesAreFoundInEventsSplitAnywhere) {
    using Format = CompositorIpc::FocusEvents::Format;
    // Each stream holds an event that is no focus change before the one that is, so the reader
    // must tell them apart and go on past the first.
    const QByteArray sway = CompositorIpc::swayMessage(0x80000003, R"({"change":"title"})") +
                            CompositorIpc::swayMessage(0x80000003, R"({"change":"focus"})");
    const QByteArray hyprland = "workspace>>2\nactivewindow>>foot,notes\n";
    for (const auto& [format, stream] :
         {std::pair{Format::sway, sway}, std::pair{Format::hyprland, hyprland}}) {
        // Runs from 1 to size - 1, so both parts hold at least one byte and the cut falls at each
        // place in turn, headers included.
        for (qsizetype split = 1; split < stream.size(); ++split) {
            CompositorIpc::FocusEvents events(format);
            const bool first = events.take(stream.first(split));
            const bool second = events.take(stream.sliced(split));
            // Exactly one of the two calls may report the change: two would count it twice, none
            // would lose it.
            EXPECT_NE(first, second) << "split at " << split;
            EXPECT_EQ(events.buffered(), 0);
        }
    }
}
