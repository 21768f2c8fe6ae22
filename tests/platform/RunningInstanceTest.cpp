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

struct RunningInstanceFixture : ::testing::Test {
    // Under /tmp, which every user may pass through, for the test with another user.
    QTemporaryDir dir{QStringLiteral("/tmp/corvellan-instance-XXXXXX")};
    QString path = dir.filePath("instance.socket");
    RunningInstance::Listener listener;
    QSignalSpy shows{&listener, &RunningInstance::Listener::showRequested};

    void SetUp() override { ASSERT_TRUE(listener.listen(path)); }

    // Sends bytes the way a foreign client would and returns what came back before the listener hung up.
    QByteArray send(const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(2000))
            return "not connected";
        socket.write(bytes);
        socket.flush();
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QLocalSocket::UnconnectedState;
            },
            3000);
        return answer + socket.readAll();
    }
};

} // namespace

TEST_F(RunningInstanceFixture, ASecondLaunchIsAnsweredAndTheWindowRequested) {
    QThread* asker = QThread::create([this] { EXPECT_TRUE(RunningInstance::askToShow(path, 3000)); });
    asker->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asker->isFinished(); }, 5000));
    delete asker;
    EXPECT_EQ(shows.count(), 1);
}

TEST_F(RunningInstanceFixture, AnythingButTheOneRequestIsDroppedUnanswered) {
    for (const QByteArray& request : {QByteArray("quit\n"), QByteArray("show"), QByteArray("show\nshow\n"),
                                      QByteArray("SHOW\n"), QByteArray(4096, 'x')}) {
        EXPECT_EQ(send(request), QByteArray()) << request.left(20).toStdString();
    }
    EXPECT_EQ(shows.count(), 0);
    EXPECT_EQ(send(RunningInstance::showRequest), QByteArray(RunningInstance::showAnswer));
    EXPECT_EQ(shows.count(), 1);
}

TEST(RunningInstance, NoListenerMeansNoAnswer) {
    QTemporaryDir dir;
    EXPECT_FALSE(RunningInstance::askToShow(dir.filePath("instance.socket"), 500));
    EXPECT_FALSE(RunningInstance::askToShow(QString(), 500));
}

// The socket's folder is private, but even a socket someone else can reach only serves its own user.
TEST_F(RunningInstanceFixture, AnotherUsersRequestIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    const QByteArray native = QFile::encodeName(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user, plain system calls only: send the request and report whether an answer came.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(4);
        const ssize_t written =
            ::write(fd, RunningInstance::showRequest, sizeof RunningInstance::showRequest - 1);
        char answer[16] = {};
        const ssize_t got = written > 0 ? ::read(fd, answer, sizeof answer) : -1;
        ::_exit(got > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got an answer (1) or could not connect (4)";
    EXPECT_EQ(shows.count(), 0);
}
