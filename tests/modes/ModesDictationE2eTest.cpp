// Dictations rewritten by modes on the test desktop: the front window is found over X11 and named by its
// desktop entry, and the custom provider on the fake server both transcribes and rewrites.
#include "session/DictationFixture.h"

#include "cloud/LanguageModelSettings.h"
#include "modes/ContextManager.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "support/AccessibleWindows.h"
#include "support/RunningProgram.h"
#include "support/SqlProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

class ModesDictation : public Dictation {
protected:
    // The entry is written before the base fixture starts, so it is already in place for
    // everything set up there. A failed open leaves SetUp early, and the base part is then not
    // run.
    void SetUp() override {
        // The target window's entry, where the desktop keeps the user's applications.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QDir().mkpath(folder);
        QFile entry(folder + "/text-target.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Notepad Target\nExec=\"" CORVELLAN_TEXT_TARGET
                    "\" %f\n");
        entry.close();
        Dictation::SetUp();
    }

    // Prepares a dictation with two competing modes: one bound to the target's application, one to
    // a spoken word. The spoken text is pasted into the JSON reply unescaped, so it must hold no
    // quotes or backslashes. Assertions in here only leave this helper, which is why callers wrap
    // it in ASSERT_NO_FATAL_FAILURE.
    void useModes(const QByteArray& spoken, int chatStatus) {
        ASSERT_NO_FATAL_FAILURE(useCloudProvider());
        // Both values are captured by copy because the handler is called long after this function
        // has returned.
        server.setHandler([spoken, chatStatus](const FakeHttpRequest& request) {
            // One server plays both roles, and the path tells them apart: chat requests get the
            // rewrite or the error, the rest get the transcript.
            if (request.path().endsWith("/chat/completions")) {
                if (chatStatus != 200)
                    return FakeHttpReply::json(chatStatus, R"({"error":{"message":"down"}})");
                return FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"Dear reader."}}]})");
            }
            return FakeHttpReply::json(200, R"({"text":")" + spoken + R"("})");
        });
        UserDefaults::shared().setValue(LanguageModelSettings::preferredProviderKey, "custom");
        UserDefaults::shared().setValue(ModeProcessingService::stylesEnabledKey, true);
        services_->modes().saveMode(
            Mode{.name = "Letters", .prompt = "Make it a letter", .apps = {"Notepad Target"}, .websites = {}},
            0);
        services_->modes().saveMode(Mode{.name = "Email",
                                         .prompt = "Write an email",
                                         .apps = {},
                                         .websites = {},
                                         .voiceTrigger = "email"},
                                    1);
        // Built after both modes are saved, so that it loads them. The selection gets a plain
        // pointer while the fixture keeps ownership, so the view model must stay alive as long as
        // the selection may ask it.
        modes = std::make_unique<ModesViewModel>(services_->modes(), services_->modeContext());
        services_->modeSelection().setModeCatalog(modes.get());
        makeCoordinator();
    }

    std::unique_ptr<ModesViewModel> modes;
};

} // namespace

TEST_F(ModesDictation, TheModeOfTheFrontApplicationRewritesTheTranscript) {
    ASSERT_NO_FATAL_FAILURE(useModes("Hello from the cloud", 200));
    // Checks the detection by itself first: the application is known by the Name of its desktop
    // entry, the same string the mode lists.
    EXPECT_EQ(services_->modeContext().updateContext().app, "Notepad Target");
    dictate();
    ASSERT_TRUE(runUntil([&] { return target.text().trimmed() == "Dear reader."; }, 15000))
        << target.text().toStdString();
    const QString user = chatUserMessage();
    // The transcript comes last but for the instruction made from the mode's prompt; comparing
    // only the end leaves the text before it free.
    EXPECT_TRUE(user.endsWith("Hello from the cloud\n\nInstruction: " +
                              ModeProcessingService::instruction("Make it a letter")))
        << user.toStdString();
    EXPECT_TRUE(waitForDeliveryEnd());
}

TEST_F(ModesDictation, ASpokenTriggerChoosesItsModeAndAFailedRewriteDeliversTheRest) {
    // The target is still in front, so the Letters mode would match too; the trigger word has to
    // win over it.
    ASSERT_NO_FATAL_FAILURE(useModes("Email, hi Anna, see you Monday.", 500));
    dictate();
    // The trigger and its comma are gone, and so is the final full stop: "Email, hi Anna, see you
    // Monday." becomes "hi Anna, see you Monday". The 500 reply costs only the rewrite, not the
    // text.
    ASSERT_TRUE(runUntil([&] { return target.text().trimmed() == "hi Anna, see you Monday"; }, 15000))
        << target.text().toStdString();
    EXPECT_TRUE(chatUserMessage().contains("hi Anna, see you Monday\n\nInstruction: " +
                                           ModeProcessingService::instruction("Write an email")))
        << chatUserMessage().toStdString();
    EXPECT_TRUE(waitForDeliveryEnd());
}

TEST_F(ModesDictation, ANewUserMakesAStyleForTheTargetOnTheStylesScreenOfTheProgramAndDictatesIntoIt) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider()); // a verified provider with its key in the keyring
    server.setHandler([](const FakeHttpRequest& request) {
        if (request.path().endsWith("/chat/completions"))
            return FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"Dear reader."}}]})");
        return FakeHttpReply::json(200, R"({"text":"Hello from the cloud"})");
    });
    // These settings and the server's handler are made before the handover, and the preferences
    // path is fetched then too, because the program runs as a process of its own.
    UserDefaults::shared().setValue(LanguageModelSettings::preferredProviderKey, "custom");
    UserDefaults::shared().setValue("recording.soundEnabled", false);
    const QString preferences = UserDefaults::defaultFilePath();
    leaveToTheProgram();

    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Tools")) << "no Tools tab";
    ASSERT_TRUE(program.press("Styles")) << "no Styles page";
    ASSERT_TRUE(program.press("Activate Styles"));
    ASSERT_TRUE(program.press("Create"));
    // The editor opens on the new mode once the press has been handled; what is typed before goes nowhere.
    SqlProbe stored(databasePath());
    ASSERT_TRUE(RunningProgram::until([&] {
        // The text is set again on each round until the database holds it, so a round that comes
        // before the editor is ready does no harm.
        return AccessibleWindows::setText(program.pid(), "Prompt", "Make it a letter") &&
               stored.value("SELECT prompt FROM modes") == "Make it a letter";
    }));
    ASSERT_TRUE(program.setText("Search applications...", "Notepad"));
    ASSERT_TRUE(program.press("Notepad Target"));

    // Prompt and applications are read in one query, the latter stored as a JSON array: picking
    // the application must not lose the prompt.
    ASSERT_TRUE(RunningProgram::until([&] {
        return stored.value("SELECT prompt || '|' || apps FROM modes") ==
               "Make it a letter|[\"Notepad Target\"]";
    })) << stored.value("SELECT prompt || '|' || apps FROM modes").toStdString();

    // The switch went on: the provider was verified.
    EXPECT_TRUE(RunningProgram::until([&] {
        // Opened anew on each round, since the program writes the file in its own time.
        QFile file(preferences);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("stylesModuleEnabled=true");
    }));

    // Dictated into the target, the transcript is rewritten by the program in the target's style.
    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    EXPECT_TRUE(RunningProgram::until([&] { return target.text().trimmed() == "Dear reader."; }, 30000))
        << target.text().toStdString();
    const QString user = chatUserMessage();
    EXPECT_TRUE(user.endsWith("Hello from the cloud\n\nInstruction: " +
                              ModeProcessingService::instruction("Make it a letter")))
        << user.toStdString();
}
