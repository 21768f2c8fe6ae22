/*
 * Checks the local socket over which a second launch hands its request to the running instance.
 * The fixture listens on a socket in a temporary folder and records each request passed on. Tests
 * then connect as a proper second launch, as a raw client sending chosen bytes, or as a process of
 * another user. The listener needs this thread's event loop, so waits for an answer go through
 * QTest::qWaitFor or qWait instead of plain blocking calls. Most tests check both the answer and
 * the recorded count, since a dropped request must leave neither.
 */
#include "platform/RunningInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Member order matters: the path is built from dir and the spy attaches to listener, so each must
// come after what it uses.
struct RunningInstanceFixture : ::testing::Test {
    // Under /tmp, which every user may pass through, for the test with another user.
    QTemporaryDir dir{QStringLiteral("/tmp/corvellan-instance-XXXXXX")};
    QString path = dir.filePath("instance.socket");
    RunningInstance::Listener listener;
    QSignalSpy requests{&listener, &RunningInstance::Listener::requested};

    void SetUp() override { ASSERT_TRUE(listener.listen(path)); }

    // Sends bytes the way a foreign client would and returns what came back before the listener hung up.
    QByteArray send(const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(path);
        // A text no listener sends, so a failed connection cannot pass for an empty answer, which
        // the tests read as a dropped request.
        if (!socket.waitForConnected(2000))
            return "not connected";
        socket.write(bytes);
        socket.flush();
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                // Reads on every poll, as the answer may come in pieces, and polling runs the
                // event loop the listener needs in order to reply.
                answer += socket.readAll();
                return socket.state() == QLocalSocket::UnconnectedState;
            },
            3000);
        // Picks up bytes that came in together with the hang-up, after the last poll had read.
        return answer + socket.readAll();
    }
};

} // namespace

using Request = RunningInstance::Request;

TEST_F(RunningInstanceFixture, EveryRequestOfASecondLaunchIsAnsweredAndPassedOn) {
    const QList<Request> all = {Request::show,
                                Request::startDictation,
                                Request::stopDictation,
                                Request::toggleDictation,
                                Request::cancelDictation,
                                Request::startSecondaryDictation,
                                Request::stopSecondaryDictation,
                                Request::startTolvaEdit,
                                Request::stopTolvaEdit,
                                Request::startTolvaAssistant,
                                Request::stopTolvaAssistant,
                                Request::startTolvaPerplexity,
                                Request::stopTolvaPerplexity};
    for (const Request request : all) {
        // RunningInstance::send gives its result directly, so it waits on a thread of its own
        // while this one keeps the event loop turning for the listener.
        QThread* asker =
            QThread::create([this, request] { EXPECT_TRUE(RunningInstance::send(path, request, 3000)); });
        asker->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return asker->isFinished(); }, 5000));
        delete asker;
    }
    // Asserted, because the loop below indexes the spy by position in the list.
    ASSERT_EQ(requests.count(), all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(requests.at(i).at(0).value<Request>(), all.at(i));
}

// Whatever a second launch (or anything else of this user) sends, the instance keeps listening.
TEST_F(RunningInstanceFixture, AnythingButOneKnownRequestIsDroppedUnanswered) {
    // Every byte value once, which includes the zero byte and a newline in the middle.
    QByteArray binary;
    for (int byte = 0; byte < 256; ++byte)
        binary.append(char(byte));
    // Near misses of a valid request: no newline, two requests in one, other letter case, a
    // trailing space, leading dashes. The length 6 is spelled out because the literal holds a zero
    // byte, where a plain C string would end after "show".
    for (const QByteArray& request :
         {QByteArray("quit\n"), QByteArray("show"), QByteArray("show\nshow\n"), QByteArray("SHOW\n"),
          QByteArray("start-dictation\nstop-dictation\n"), QByteArray("start-dictation \n"), QByteArray("\n"),
          QByteArray(4096, 'x'), QByteArray(1 << 20, '\n'), QByteArray("show\0\n", 6),
          QByteArray("--start-dictation\n"), binary}) {
        EXPECT_EQ(send(request), QByteArray()) << request.left(20).toStdString();
    }
    EXPECT_EQ(requests.count(), 0);
    // The same listener still works after all the refusals. Showing the window is answered
    // "shown", a dictation command "taken".
    EXPECT_EQ(send("toggle-dictation\n"), QByteArray("taken\n"));
    EXPECT_EQ(send("show\n"), QByteArray("shown\n"));
    EXPECT_EQ(requests.count(), 2);
}

// Peers that connect and vanish, or come in a crowd, leave the listener answering.
TEST_F(RunningInstanceFixture, PeersThatHangUpOrCrowdInLeaveItListening) {
    // Even rounds connect and leave without a byte; odd rounds leave half a request name with no
    // newline behind it.
    for (int i = 0; i < 20; ++i) {
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(2000));
        if (i % 2)
            socket.write("start-dic");
        socket.flush();
        socket.abort();
    }
    std::vector<std::unique_ptr<QLocalSocket>> crowd;
    // These 16 connections stay open and silent in the vector, so the next request has to be
    // answered past them.
    for (int i = 0; i < 16; ++i) {
        crowd.push_back(std::make_unique<QLocalSocket>());
        crowd.back()->connectToServer(path);
    }
    EXPECT_EQ(send("cancel-dictation\n"), QByteArray("taken\n"));
    crowd.clear();
    EXPECT_EQ(send("show\n"), QByteArray("shown\n"));
    EXPECT_EQ(requests.count(), 2);
}

// A caller that stopped waiting (the instance was busy) and closed: its request is dropped, not carried
// out later behind its back, where a retrying script would toggle twice.
TEST_F(RunningInstanceFixture, ARequestWhoseCallerClosedFirstIsNotCarriedOut) {
    for (const QByteArray& request : {QByteArray("toggle-dictation\n"), QByteArray("show\n")}) {
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(request);
        // Gets the whole request out first. abort drops whatever is still buffered, and the test
        // would then only show that an empty connection is ignored.
        ASSERT_TRUE(socket.waitForBytesWritten(2000));
        socket.abort();
    }
    // Gives the listener time to act on a request it wrongly kept; checking at once would pass too
    // early.
    QTest::qWait(300);
    EXPECT_EQ(requests.count(), 0);
    EXPECT_EQ(send("toggle-dictation\n"), QByteArray("taken\n"));
    EXPECT_EQ(requests.count(), 1);
}

TEST(RunningInstance, NoListenerMeansNoAnswer) {
    QTemporaryDir dir;
    // Nothing ever listened in this fresh folder, so the call has to report failure instead of
    // success.
    EXPECT_FALSE(RunningInstance::send(dir.filePath("instance.socket"), Request::startDictation, 500));
    EXPECT_FALSE(RunningInstance::send(QString(), Request::show, 500));
}

// The socket's folder is private, but even a socket someone else can reach only serves its own user.
TEST_F(RunningInstanceFixture, AnotherUsersRequestIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // QTemporaryDir makes its folder for the owner alone. Opening the folder and the socket lets
    // the other user connect, so a refusal must come from the listener and not from file
    // permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    // Encoded before the fork, so the child only reads memory that is already there.
    const QByteArray native = QFile::encodeName(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path, so no test code or destructor runs twice. The
    // group is changed before the user, because after setuid it would lack the right to do so.
    if (child == 0) {
        // Another user, plain system calls only: send the request and report whether an answer came.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and one byte is held back, so the path stays terminated.
        std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(4);
        const ssize_t written = ::write(fd, "start-dictation\n", 16);
        char answer[16] = {};
        // The read returns 0 when the listener hangs up without an answer, which becomes exit code
        // 0. Any answered byte becomes 1.
        const ssize_t got = written > 0 ? ::read(fd, answer, sizeof answer) : -1;
        ::_exit(got > 0 ? 1 : 0);
    }
    int status = 0;
    // Polls with WNOHANG because a blocking waitpid would stop the event loop, and the listener
    // could not deal with the child it is waiting for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got an answer (1) or could not connect (4)";
    EXPECT_EQ(requests.count(), 0);
}
