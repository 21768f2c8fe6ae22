// Controls of the program's screens doing what they show, driven as a user drives them on the desktop.
#include "settings/LocalSettingsModel.h"
#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"
#include "support/RunningProgram.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

QString storedInputMode() {
    const QSettings defaults(QDir::home().filePath(".config/corvellan/corvellan.conf"), QSettings::IniFormat);
    return defaults.value(LocalSettingsModel::inputModeKey).toString();
}

} // namespace

// The wheel turned over the Input Device combo (showing "System Default") while the Audio page scrolls moves
// the page, not the choice.
TEST(Controls, TheWheelOverAnUnfocusedComboScrollsThePageAndChangesNothingStored) {
    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Settings"));
    ASSERT_TRUE(program.press("Audio"));
    std::optional<QPoint> before;
    ASSERT_TRUE(RunningProgram::until([&] {
        return (before = AccessibleWindows::centerOf(program.pid(), "System Default")).has_value();
    })) << AccessibleWindows::describe(program.pid()).join(" | ").toStdString();
    const QString stored = storedInputMode();
    const QString x = QString::number(before->x()), y = QString::number(before->y());
    ASSERT_TRUE(
        runProgram("xdotool", {"mousemove", "--sync", x, y, "click", "--repeat", "3", "--delay", "80", "5"})
            .succeeded());
    // The page took the turns: the combo moved up with it.
    std::optional<QPoint> after;
    ASSERT_TRUE(RunningProgram::until([&] {
        after = AccessibleWindows::centerOf(program.pid(), "System Default");
        return after && after->y() < before->y();
    })) << "the page did not scroll";
    EXPECT_EQ(storedInputMode(), stored);
    ASSERT_TRUE(program.stop());
    EXPECT_EQ(storedInputMode(), stored);
}
