// Controls of the program's screens doing what they show, driven as a user drives them on the desktop.
#include "platform/UserDefaults.h"
#include "settings/LocalSettingsModel.h"
#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"
#include "support/RunningProgram.h"
#include "support/Screenshots.h"
#include "ui/Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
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
    // A synchronous move waits for the pointer to move: one left on the spot by an earlier run would never
    // report it, so the pointer leaves first.
    ASSERT_TRUE(runProgram("xdotool", {"mousemove", "0", "0", "mousemove", "--sync", x, y, "click",
                                       "--repeat", "3", "--delay", "80", "5"})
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

// With a style open, the Styles screen takes the Tools tab's whole width: the configuration fits beside the
// list with no sideways scrolling, in both schemes.
TEST(Controls, StylesFitTheWindowWithAStyleOpen) {
    {
        UserDefaults defaults(UserDefaults::defaultFilePath());
        defaults.setValue(Theme::selectedThemeKey, true);
        defaults.sync();
    }
    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Tools"));
    ASSERT_TRUE(program.press("Styles"));
    ASSERT_TRUE(program.press("Create"));
    const QStringList fields{"Create", "Activate Styles", "Name", "Voice Trigger", "Prompt"};
    for (const QString& scheme : {QStringLiteral("dark"), QStringLiteral("light")}) {
        std::optional<AccessibleWindows::Placement> name;
        ASSERT_TRUE(RunningProgram::until([&] {
            return (name = AccessibleWindows::placementOf(program.pid(), "Name")).has_value() &&
                   name->object.width() > 0;
        })) << AccessibleWindows::describe(program.pid()).join(" | ").toStdString();
        const QRect window = name->window;
        // The Tools column (280 wide, beside the 200 of the sidebar) gave its place to the screen.
        const auto back = AccessibleWindows::placementOf(program.pid(), "Back");
        ASSERT_TRUE(back.has_value());
        EXPECT_LT(back->object.left(), window.left() + 280);
        const QImage picture = QGuiApplication::primaryScreen()
                                   ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                                   .toImage();
        Screenshots::save(QPixmap::fromImage(picture), "styles-open-" + scheme);
        EXPECT_TRUE(AccessibleWindows::horizontalScrollBars(program.pid()).isEmpty()) << scheme.toStdString();
        for (const QString& field : fields) {
            const auto placed = AccessibleWindows::placementOf(program.pid(), field);
            ASSERT_TRUE(placed.has_value()) << field.toStdString();
            EXPECT_LE(placed->object.right(), placed->window.right())
                << field.toStdString() << " in " << scheme.toStdString();
            EXPECT_GT(placed->object.width(), 0) << field.toStdString();
        }
        if (scheme == QLatin1String("dark")) {
            ASSERT_TRUE(program.press("Dark Theme"));
        }
    }
    ASSERT_TRUE(program.stop());
}
