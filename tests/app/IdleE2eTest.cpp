// The program itself with every window hidden, for a new and for a returning user: once it has settled
// it sleeps, so over 10 s its threads wake no more than a handful of times (a timer of 1 or 2 s alone
// would wake one of them 5 to 10 times). The kernel counts every wake-up of a thread as a voluntary
// context switch.
#include "support/DesktopHelpers.h"
#include "support/RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr qint64 wakeUpBound = 4;
constexpr int settleMs = 3000;
constexpr int countedMs = 10000;

// Voluntary context switches of each thread of a process, by thread id.
std::map<QString, qint64> wakeUpsByThread(qint64 pid) {
    std::map<QString, qint64> counts;
    static const QRegularExpression voluntary(R"(\nvoluntary_ctxt_switches:\s+(\d+))");
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& thread : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(thread + "/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        const auto match = voluntary.match(QString::fromLatin1(status.readAll()));
        if (match.hasMatch())
            counts[thread] = match.captured(1).toLongLong();
    }
    return counts;
}

bool showsAnyWindow(qint64 pid) {
    const ProgramResult found =
        runProgram("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    return !found.output.trimmed().isEmpty();
}

void becomeReturningUser() {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/corvellan";
    const QString models = QDir::homePath() + "/.corvellan/models";
    ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(models));
    QFile preferences(config + "/corvellan.conf");
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write("[General]\nHasCompletedOnboarding=true\nhasSeenOnboardingTutorial=true\n");
    QFile model(models + "/ggml-tiny.en.bin");
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
}

class Idle : public ::testing::TestWithParam<bool> {};

TEST_P(Idle, WithEveryWindowHiddenTheProgramSleeps) {
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(becomeReturningUser());
    }
    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(RunningProgram::until([&] { return showsAnyWindow(program.pid()); })) << "no window";
    // File > Close: without a tray host nothing of the program stays on the screen.
    ASSERT_TRUE(RunningProgram::until([&] {
        if (showsAnyWindow(program.pid()))
            program.key("ctrl+w"); // again, should the window not have taken the first
        return !showsAnyWindow(program.pid());
    })) << "a window stayed on the screen";
    QTest::qWait(settleMs);

    const std::map<QString, qint64> before = wakeUpsByThread(program.pid());
    QTest::qWait(countedMs);
    ASSERT_FALSE(showsAnyWindow(program.pid()));
    qint64 wakeUps = 0;
    QStringList threads;
    for (const auto& [thread, count] : wakeUpsByThread(program.pid())) {
        const auto earlier = before.find(thread);
        const qint64 woken = count - (earlier == before.end() ? 0 : earlier->second);
        if (woken > 0)
            threads << QStringLiteral("%1: %2").arg(thread).arg(woken);
        wakeUps += woken;
    }
    EXPECT_LE(wakeUps, wakeUpBound) << "woken per thread: " << threads.join(", ").toStdString();
    EXPECT_TRUE(program.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Users, Idle, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Returning" : "New"; });

} // namespace
