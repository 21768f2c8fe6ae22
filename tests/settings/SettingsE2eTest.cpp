// The program in the desktop session, asked by another screen to open the Privacy & Storage page: the
// Settings tab opens on that page and clears the request, and its switches reach the database and the
// desktop's autostart folder.
#include "platform/UserDefaults.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "storage/DataFolder.h"
#include "support/AccessibleWindows.h"
#include "support/SqlProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The fallback tells a missing key from a cleared one, since clearing leaves an empty string
// behind.
QString storedPending() {
    UserDefaults defaults(UserDefaults::defaultFilePath()); // reads the file as the program left it
    return defaults.stringValue("pendingSettingsTab", "<absent>");
}

class SettingsInTheSession : public ::testing::Test {
protected:
    // Also runs after a failed ASSERT, so the program does not outlive its test. It gets ten
    // seconds to close by itself before it is killed.
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000))
                program.kill();
        }
    }

    // A lookup without a result counts as false, so this can be polled while the page is still
    // being built.
    bool labelsInclude(const QString& button, const QString& label) {
        const auto labels = AccessibleWindows::labelsBesideButton(program.processId(), button);
        return labels && labels->contains(label);
    }

    QProcess program;
};

} // namespace

TEST_F(SettingsInTheSession, APendingPageOpensAndItsSwitchesReachTheirStores) {
    {
        // The request must be in the file before the program starts, because the two processes
        // share nothing else; hence the sync() and the closed scope.
        UserDefaults defaults(UserDefaults::defaultFilePath());
        defaults.setValue("pendingSettingsTab", "permissions");
        defaults.sync();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes Qt publish its accessibility tree even when no assistive tool is running; the test
    // finds and presses buttons through that tree.
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(CORVELLAN_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AccessibleWindows::pressButton(program.processId(), "Settings"); }, 60000))
        << "no Settings tab";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return labelsInclude("Delete All Recordings", "Privacy & Storage"); }, 20000))
        << "the Privacy & Storage page did not open";
    EXPECT_TRUE(QTest::qWaitFor([] { return storedPending() == ""; }, 10000))
        << storedPending().toStdString();

    // Pressed once and not polled, because a second press would turn the switch back.
    ASSERT_TRUE(AccessibleWindows::pressButton(program.processId(), "Send Anonymous Stats"));
    const QString database = QDir(DataFolder::path()).filePath("app.sqlite3");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return SqlProbe(database).value("SELECT stats_enabled FROM local_settings WHERE id = 1") == "0";
        },
        10000));

    // An entry left from before would make the check below pass without the switch having done
    // anything.
    ASSERT_FALSE(QFile::exists(XdgAutostartLoginItem::entryPath()));
    ASSERT_TRUE(AccessibleWindows::pressButton(program.processId(), "Launch at Login"));
    EXPECT_TRUE(QTest::qWaitFor([] { return QFile::exists(XdgAutostartLoginItem::entryPath()); }, 10000));
}
