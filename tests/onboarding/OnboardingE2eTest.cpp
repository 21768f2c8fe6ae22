// The first run of the program in the desktop session: the welcome window leads through the microphone and
// the permission to paste to a model already on disk, the launch screen teaches the hotkey, and a second
// start goes straight to the main window.
#include "support/AccessibleWindows.h"
#include "support/RunningProgram.h"
#include "support/Screenshots.h"
#include "support/SqlProbe.h"
#include "support/TestModels.h"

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

QString modelsFolder() {
    return QDir::home().filePath(".corvellan/models");
}

// A new user: onboarding not done, the tutorial not seen, no example content yet.
void forgetOnboarding(bool dark) {
    QSettings defaults(configFile(), QSettings::IniFormat);
    defaults.remove("HasCompletedOnboarding");
    defaults.remove("UserForcedOnboardingCompletion");
    defaults.remove("hasSeenOnboardingTutorial");
    defaults.remove("HasCreatedDemoData");
    defaults.setValue("selectedTheme", dark);
}

// Each step kept for a person to look at: the whole private display, on which the window is alone.
void keepLook(const QString& name) {
    QTest::qWait(1000); // the step's fade
    Screenshots::save(QGuiApplication::primaryScreen()->grabWindow(0), "welcome-" + name);
}

} // namespace

TEST(OnboardingInTheSession, ANewUserIsLedToTheMainWindowAndIsNotAskedAgain) {
    forgetOnboarding(true);
    // A model this program runs, already in the models folder.
    QDir().mkpath(modelsFolder());
    ASSERT_TRUE(QFile::copy(TestModels::whisperModelPath(), QDir(modelsFolder()).filePath("ggml-small.bin")));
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

// Offline, the download of the default model fails: the welcome says why and where a model file may be put
// instead; one put there is found without a press, and the welcome goes on to the main window.
TEST(OnboardingInTheSession, OfflineTheWelcomeSaysWhyAndTakesAModelFilePutInTheFolderItNames) {
    // No model anywhere, not even the marker the desktop tests' setup puts in place.
    QDir(QDir::home().filePath(".corvellan/models")).removeRecursively();
    // No way out: any proxy the program might use refuses, and this machine has no route out anyway.
    qputenv("https_proxy", "http://127.0.0.1:9");
    qputenv("http_proxy", "http://127.0.0.1:9");
    const QString folder = QDir::toNativeSeparators(modelsFolder());
    const auto shownWith = [](const RunningProgram& program, const QString& part) {
        for (const QString& label : AccessibleWindows::labels(program.pid())) {
            if (label.contains(part))
                return label;
        }
        return QString();
    };
    for (const bool dark : {true, false}) {
        forgetOnboarding(dark);
        RunningProgram program;
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.showsLabel("Download failed", 60000));
        // The cause in its own words, not only that it failed.
        EXPECT_TRUE(RunningProgram::until([&] {
            for (const char* cause : {"Proxy connection refused.", "could not be found.",
                                      "Could not connect to the server.", "appears to be offline."}) {
                if (!shownWith(program, cause).isEmpty())
                    return true;
            }
            return false;
        })) << AccessibleWindows::labels(program.pid()).join(" | ").toStdString();
        const QString elsewhere = shownWith(program, "Or place a model in " + folder);
        EXPECT_TRUE(elsewhere.contains("ggml-medium.bin")) << elsewhere.toStdString();
        // One retry: while the main button does not offer it, the card does.
        EXPECT_TRUE(program.showsButton("Retry Download"));
        keepLook(QStringLiteral("offline-") + (dark ? "dark" : "light"));
        if (dark) {
            ASSERT_TRUE(program.stop());
            continue;
        }
        ASSERT_TRUE(program.press("Grant Microphone Access"));
        ASSERT_TRUE(program.press("Grant Accessibility Access"));
        ASSERT_TRUE(program.showsButton("Retry Download")); // now the main button's, and the only one
        keepLook("offline-permissions-granted");

        QDir().mkpath(modelsFolder());
        ASSERT_TRUE(
            QFile::copy(TestModels::whisperModelPath(), QDir(modelsFolder()).filePath("ggml-small.bin")));
        // Found without a press; with both permissions given the welcome completes by itself.
        ASSERT_TRUE(RunningProgram::until([&] { return shownWith(program, "Download failed").isEmpty(); }));
        keepLook("offline-model-found");
        ASSERT_TRUE(program.showsLabel("Press this key to start transcribing"));
        ASSERT_TRUE(program.press("Continue"));
        ASSERT_TRUE(program.showsButton("Tools")) << "no main window";
        ASSERT_TRUE(program.stop());
    }
}
