// The first run of the program in the desktop session: the welcome window leads through the microphone and
// the permission to paste to a model already on disk, the launch screen teaches the hotkey, and a second
// start goes straight to the main window.
#include "support/AccessibleWindows.h"
#include "support/RunningProgram.h"
#include "support/Screenshots.h"
#include "support/SqlProbe.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString configFile() {
    return QDir::home().filePath(".config/corvellan/corvellan.conf");
}

// Each step kept for a person to look at: the whole private display, on which the window is alone.
void keepLook(const QString& name) {
    QTest::qWait(1000); // the step's fade
    Screenshots::save(QGuiApplication::primaryScreen()->grabWindow(0), "welcome-" + name);
}

} // namespace

TEST(OnboardingInTheSession, ANewUserIsLedToTheMainWindowAndIsNotAskedAgain) {
    {
        // A new user; the model file the test setup put in place stays.
        QSettings defaults(configFile(), QSettings::IniFormat);
        defaults.remove("HasCompletedOnboarding");
        defaults.remove("UserForcedOnboardingCompletion");
        defaults.remove("hasSeenOnboardingTutorial");
        defaults.remove("HasCreatedDemoData");
    }
    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.showsLabel("Get Started"));
    // The model is found before any permission is asked for.
    ASSERT_TRUE(program.showsLabel("Model Ready"));
    keepLook("1-start");
    ASSERT_TRUE(program.press("Grant Microphone Access"));
    keepLook("2-microphone-granted");
    ASSERT_TRUE(program.press("Grant Accessibility Access"));

    // The window completes by itself; the launch screen's tutorial follows.
    ASSERT_TRUE(program.showsLabel("Press this key to start transcribing"));
    EXPECT_TRUE(program.showsLabel("Super", 5000));
    EXPECT_TRUE(program.showsLabel(".", 5000));
    keepLook("3-tutorial");
    ASSERT_TRUE(program.press("Don't show this again"));
    ASSERT_TRUE(program.press("Continue"));
    ASSERT_TRUE(program.showsButton("Tools")) << "no main window";
    ASSERT_TRUE(program.stop());

    const auto stored = [] {
        QSettings defaults(configFile(), QSettings::IniFormat);
        const QJsonArray snippets =
            QJsonDocument::fromJson(defaults.value("localVocabularyReplacements").toByteArray()).array();
        return QStringList{defaults.value("HasCompletedOnboarding").toString(),
                           defaults.value("UserForcedOnboardingCompletion").toString(),
                           defaults.value("hasSeenOnboardingTutorial").toString(),
                           QString::number(snippets.size())};
    };
    const QStringList afterFirstRun = {"true", "true", "true", "34"};
    EXPECT_EQ(stored(), afterFirstRun);
    const auto examples = [] {
        SqlProbe sql(databasePath());
        return QStringList{sql.value("SELECT COUNT(*) FROM notes WHERE description = 'Example Note'"),
                           sql.value("SELECT COUNT(*) FROM tasks WHERE title = 'Example Task'"),
                           sql.value("SELECT COUNT(*) FROM modes WHERE name = 'Email'")};
    };
    const QStringList once = {"1", "1", "1"};
    EXPECT_EQ(examples(), once);

    RunningProgram again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.showsButton("Tools"));
    const QStringList shown = AccessibleWindows::labels(again.pid());
    EXPECT_FALSE(shown.contains("Required Permissions")) << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains("Press this key to start transcribing"));
    ASSERT_TRUE(again.stop());
    EXPECT_EQ(stored(), afterFirstRun);
    EXPECT_EQ(examples(), once);
}
