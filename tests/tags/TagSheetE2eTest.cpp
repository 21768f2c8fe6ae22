// The Manage Tags sheet in the desktop session, used as a new user would: a tag added with the keyboard
// lands in the database file, and a default tag deleted there stays deleted after a restart.
#include "support/AccessibleWindows.h"
#include "support/ChildProcess.h"
#include "support/DesktopHelpers.h"
#include "support/SqlProbe.h"

#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SheetProgram {
public:
    bool start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The sheet shows itself to assistive technology without a screen reader running.
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        process_.process().setProcessEnvironment(environment);
        return process_.start(CORVELLAN_TAG_SHEET, {}) && process_.waitForLine("ready").has_value();
    }
    qint64 pid() { return process_.process().processId(); }
    bool finished() { return process_.process().waitForFinished(10000); }

    // The labels of the sheet (its title and the rows' names), once it answers over the bus.
    std::optional<QStringList> sheetLabels() {
        std::optional<QStringList> labels;
        (void)QTest::qWaitFor(
            [&] { return (labels = AccessibleWindows::labelsBesideButton(pid(), "Add")).has_value(); },
            10000);
        return labels;
    }

    bool press(const QString& button) {
        return QTest::qWaitFor([&] { return AccessibleWindows::pressButton(pid(), button); }, 10000);
    }

private:
    ChildProcess process_;
};

QStringList tagRows() {
    return SqlProbe(databasePath()).rows("SELECT name, icon, color FROM tags ORDER BY name");
}

TEST(TagSheetDesktop, ATagAddedWithTheKeyboardIsStoredAndADeletedDefaultStaysDeletedAfterARestart) {
    {
        SheetProgram sheet;
        ASSERT_TRUE(sheet.start());
        const auto labels = sheet.sheetLabels();
        ASSERT_TRUE(labels.has_value());
        EXPECT_TRUE(labels->contains("Manage Tags"));
        EXPECT_TRUE(labels->contains("Idea"));

        ASSERT_TRUE(sheet.press("Add"));
        // The editor opens with the keyboard in its name field; Tab leads past the choosers and Cancel to
        // Add.
        const auto editor = [] { return runProgram("xdotool", {"search", "--name", "^Add Tag$"}); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor().succeeded(); }, 10000));
        const QString window = QString::fromUtf8(editor().output).section('\n', 0, 0).trimmed();
        ASSERT_TRUE(runProgram("xdotool", {"windowfocus", "--sync", window}).succeeded());
        ASSERT_TRUE(runProgram("xdotool", {"type", "--delay", "30", "Errands"}).succeeded());
        ASSERT_TRUE(
            runProgram("xdotool", {"key", "--delay", "50", "Tab", "Tab", "Tab", "Tab", "space"}).succeeded());
        EXPECT_TRUE(QTest::qWaitFor([] { return tagRows().contains("Errands|tag|accent"); }, 10000))
            << tagRows().join(", ").toStdString();

        ASSERT_TRUE(sheet.press("Delete Idea"));
        ASSERT_TRUE(sheet.press("Delete"));
        EXPECT_TRUE(QTest::qWaitFor([] { return !tagRows().contains("Idea|lightbulb.fill|yellow"); }, 10000));
        ASSERT_TRUE(sheet.press("Close"));
        EXPECT_TRUE(sheet.finished());
    }

    SheetProgram again;
    ASSERT_TRUE(again.start());
    const auto labels = again.sheetLabels();
    ASSERT_TRUE(labels.has_value());
    EXPECT_TRUE(labels->contains("Errands"));
    EXPECT_FALSE(labels->contains("Idea"));
    EXPECT_EQ(tagRows().size(), 5) << tagRows().join(", ").toStdString();
    ASSERT_TRUE(again.press("Close"));
}

} // namespace
