// The program itself on a desktop without a tray host: closing the window says once how to get it back,
// and starting the program again brings the window back; and its installation with a desktop entry.
#include "platform/ApplicationId.h"
#include "support/DesktopHelpers.h"
#include "support/DesktopNotices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The program's main window (the one 1020 wide), and whether it is on screen.
std::optional<std::pair<QString, bool>> mainWindowOf(qint64 pid) {
    const ProgramResult found = runProgram("xdotool", {"search", "--pid", QString::number(pid)});
    for (const QString& id : QString::fromUtf8(found.output).split('\n', Qt::SkipEmptyParts)) {
        const QString text = QString::fromUtf8(runProgram("xwininfo", {"-id", id.trimmed()}).output);
        if (QRegularExpression(R"(Width:\s+1020\b)").match(text).hasMatch())
            return std::pair{id.trimmed(), text.contains("Map State: IsViewable")};
    }
    return std::nullopt;
}

bool waitForMainWindow(qint64 pid, bool visible) {
    return QTest::qWaitFor(
        [&] {
            const auto window = mainWindowOf(pid);
            return window && window->second == visible;
        },
        20000);
}

// Processes running the program for this test, found by their executable and the test's own home (other
// tests may run the program at the same time in other desktops).
int runningCopies() {
    const QString program = QFileInfo(CORVELLAN_PROGRAM).canonicalFilePath();
    const QByteArray home = "HOME=" + qgetenv("HOME");
    int count = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != program)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(home))
            ++count;
    }
    return count;
}

} // namespace

TEST(EverydayDesktop, WithoutATrayClosingTellsOnceAndASecondLaunchBringsTheWindowBack) {
    const int before = DesktopNotices::lastId();
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(CORVELLAN_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const qint64 pid = program.processId();
    ASSERT_TRUE(waitForMainWindow(pid, true)) << "no main window";

    // File > Close (Ctrl+W), twice over: the notice comes once per run.
    for (int round = 0; round < 2; ++round) {
        const auto window = mainWindowOf(pid);
        ASSERT_TRUE(window.has_value());
        ASSERT_TRUE(
            runProgram("xdotool", {"windowfocus", "--sync", window->first, "key", "ctrl+w"}).succeeded());
        ASSERT_TRUE(waitForMainWindow(pid, false)) << "the window did not close";
        if (round == 0) {
            // Starting the program again brings the window back; the second process leaves at once.
            const ProgramResult second = runProgram(CORVELLAN_PROGRAM, {}, 20s);
            EXPECT_TRUE(second.succeeded()) << second.errorOutput.toStdString();
            EXPECT_TRUE(waitForMainWindow(pid, true)) << "the first instance's window did not come back";
            EXPECT_EQ(program.state(), QProcess::Running);
            EXPECT_EQ(runningCopies(), 1);
        }
    }
    // Waits a while for a second notice, which must not come.
    QList<DesktopNotices::Notice> notices = DesktopNotices::after(before, 2, 3s);
    notices.removeIf(
        [](const DesktopNotices::Notice& n) { return n.summary != "Corvellan Is Still Running"; });
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].appName, "Corvellan");
    EXPECT_EQ(notices[0].body,
              "Corvellan keeps running for the hotkey. Start Corvellan again to open its window.");

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

TEST(EverydayDesktop, InstallPutsTheProgramAValidDesktopEntryAndTheIconUnderThePrefix) {
    QTemporaryDir prefix;
    const QString program = prefix.filePath("bin/corvellan");
    // What an earlier install left under the program's name, which would show it twice in the menu.
    const QString earlierEntry = prefix.filePath("share/applications/corvellan.desktop");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlierEntry).path()));
    {
        QFile earlier(earlierEntry);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Corvellan\nExec=\"%1\"\n")
                          .arg(program)
                          .toUtf8());
    }
    const QString buildDir = QFileInfo(QFileInfo(CORVELLAN_PROGRAM).absolutePath()).absolutePath();
    const ProgramResult install =
        runProgram("cmake", {"--install", buildDir, "--prefix", prefix.path()}, 60s);
    ASSERT_TRUE(install.succeeded()) << install.errorOutput.toStdString();

    // The entry is named by the application id, which the desktop portals identify the program by.
    const QString entry =
        prefix.filePath(QStringLiteral("share/applications/%1.desktop").arg(ApplicationId::value));
    EXPECT_FALSE(QFileInfo::exists(earlierEntry));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(prefix.filePath("share/icons/hicolor/scalable/apps/corvellan.svg")));
    const ProgramResult valid = runProgram("desktop-file-validate", {entry});
    EXPECT_TRUE(valid.succeeded()) << valid.output.toStdString() << valid.errorOutput.toStdString();
    // Hints may remain (the two main categories are asked for); errors and warnings may not.
    EXPECT_FALSE(valid.output.contains("error:") || valid.output.contains("warning:"))
        << valid.output.toStdString();

    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& line :
         {QStringLiteral("Name=Corvellan"), QStringLiteral("Icon=corvellan"),
          QStringLiteral("Categories=Utility;AudioVideo;"), QStringLiteral("StartupWMClass=Corvellan"),
          QStringLiteral("Exec=\"%1\"").arg(program)})
        EXPECT_TRUE(text.contains(line + '\n')) << line.toStdString() << "\n" << text.toStdString();
}
