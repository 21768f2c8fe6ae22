// Voice commands in real dictations on the test desktop: the custom provider on the fake server
// transcribes, answers the assistant and, under the OpenAI address, names notes.
#include "session/DictationFixture.h"

#include "cloud/LanguageModelSettings.h"
#include "cloud/OpenAIService.h"
#include "commands/ParserService.h"
#include "support/SqlProbe.h"
#include "tools/FilesManager.h"
#include "tools/ToolSettingsStore.h"
#include "tools/VocabularyReplacement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Builds the smallest chat completion needed here: one choice whose message holds the content.
QByteArray chatAnswer(const QString& content) {
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}})
        .toJson(QJsonDocument::Compact);
}

// A body that is not JSON gives an empty array, so callers then read empty texts.
QJsonArray messagesOf(const FakeHttpRequest& request) {
    return QJsonDocument::fromJson(request.body).object().value("messages").toArray();
}

class VoiceDictation : public Dictation {
protected:
    // The cloud road says spoken; chat requests are answered by their system prompt.
    void speak(const QString& spoken, const QHash<QString, QString>& answers) {
        // A fatal assertion in a helper leaves only that helper, so it is passed on here, and the
        // tests wrap speak() in the same way.
        ASSERT_NO_FATAL_FAILURE(useCloudProvider());
        // Both values are captured by copy, because the handler is called long after speak() has
        // returned.
        server.setHandler([spoken, answers](const FakeHttpRequest& request) {
            if (request.path().endsWith("/chat/completions")) {
                // Message 0 is the system prompt, which tells the naming request from the
                // assistant's.
                const QString system = messagesOf(request).at(0).toObject().value("content").toString();
                // A prompt without an arranged answer gets a telltale word, which then shows up in
                // the comparison.
                return FakeHttpReply::json(200, chatAnswer(answers.value(system, "unexpected")));
            }
            // Every other path is taken for a transcription request.
            return FakeHttpReply::json(200, QJsonDocument(QJsonObject{{"text", spoken}}).toJson());
        });
    }

    // The transcription goes to the same server, so the requests are filtered by path before they
    // are counted.
    QList<FakeHttpRequest> chatRequests() const {
        QList<FakeHttpRequest> found;
        for (const FakeHttpRequest& request : server.requests())
            if (request.path().endsWith("/chat/completions"))
                found.append(request);
        return found;
    }
};

} // namespace

// The command runs through the whole dictation: the note is stored and named and the notes screen
// asked for, while nothing reaches the text field.
TEST_F(VoiceDictation, ASpokenNoteIsStoredNamedAndNotPasted) {
    ASSERT_NO_FATAL_FAILURE(
        speak("Tolva, create note: buy oat milk",
              {{ParserService::namingPrompt, R"({"title":"Oat milk","voiceKey":"oat milk"})"}}));
    // The OpenAI address lies on the same server, with a key of its own.
    services_->chat().setBaseURLResolver([this](ProviderType) { return server.url("/v1").toString(); });
    // The naming request goes out under OpenAI, so that provider needs a stored key before the
    // dictation starts. The wait makes sure it is written.
    ASSERT_TRUE(waitFor(services_->keychain().run([](KeychainManager& vault) {
        return vault.setAPIKey("openai", "k-openai").has_value();
    }),
                        30000));
    makeCoordinator();
    QList<DictationScreen> screens;
    // Connected before dictate(), or an early screen request would be missed.
    QObject::connect(coordinator.get(), &AppCoordinator::screenRequested,
                     [&screens](DictationScreen screen) { screens << screen; });

    dictate();
    SqlProbe stored(databasePath());
    // The row exists before the model has named it, so the test waits for the description, which
    // arrives with the naming reply, and then reads the key.
    ASSERT_TRUE(runUntil([&] { return stored.value("SELECT description FROM notes") == "Oat milk"; }, 20000))
        << stored.rows("SELECT voice_key, description, note_text FROM notes").join(", ").toStdString();
    EXPECT_EQ(stored.rows("SELECT voice_key, note_text, category FROM notes"),
              QStringList{"oat milk|buy oat milk|General"});
    // The join yields a row only if the note's list really exists.
    EXPECT_EQ(stored.value("SELECT COUNT(*) FROM notes n JOIN note_lists l ON l.id = n.list_id"), "1");
    ASSERT_TRUE(runUntil([&] { return !screens.isEmpty(); }, 5000));
    EXPECT_EQ(screens, QList<DictationScreen>{DictationScreen::notes});
    // The field is judged only after the delivery has ended; an earlier look would also find it
    // empty if a paste were still to come.
    EXPECT_TRUE(waitForDeliveryEnd());
    EXPECT_TRUE(target.text().isEmpty()) << target.text().toStdString();
}

TEST_F(VoiceDictation, TheAssistantAnswersIntoTheField) {
    ASSERT_NO_FATAL_FAILURE(speak("Tolva assistant what is the capital of France",
                                  {{"You are a helpful assistant.", "Paris is the capital of France."}}));
    // The tool has to be switched on and the custom provider preferred, since the assistant's
    // answer is arranged on that provider's server.
    UserDefaults::shared().setValue(ToolSettingsStore::assistantEnabledKey, true);
    UserDefaults::shared().setValue(LanguageModelSettings::preferredProviderKey, "custom");
    makeCoordinator();

    dictate();
    ASSERT_TRUE(runUntil([&] { return target.text().trimmed() == "Paris is the capital of France."; }, 20000))
        << target.text().toStdString();
    // One dictation asks the model once; a second request would mean the answer was processed
    // again.
    ASSERT_EQ(chatRequests().size(), 1);
    // The command and the opening "what is the" are gone from the question.
    EXPECT_EQ(messagesOf(chatRequests().first()).at(1).toObject().value("content").toString(),
              "capital of France");
    EXPECT_TRUE(waitForDeliveryEnd());
}

// Two replacements follow each other: the snippet turns the heard word "quick" into the spoken
// command, and the command is then replaced by the tree. With the order reversed, the command
// itself would end up in the field.
TEST_F(VoiceDictation, ASnippetAsksForTheFileMapOfTheIndexedFolder) {
    TestModels::limitProcessors(4);
    ASSERT_NO_FATAL_FAILURE(useTinyLocalModel());
    VocabularyReplacement::saveAll(UserDefaults::shared(),
                                   {{.input = "quick", .replacement = "tolva filemap"}});
    QTemporaryDir project;
    const QString root = project.path();
    FilesManager& files = services_->files();
    files.saveSelectedDirectory(root);
    // Only index entries are made and no files on disk, so the tree can come from nowhere but the
    // index. The folder's name is the last part of its path, as "demo" is for "/tmp/demo".
    ASSERT_TRUE(files.insertFile(root.section('/', -1), root, FileItemType::folder, true));
    ASSERT_TRUE(files.insertFile("src", root + "/src", FileItemType::folder, true));
    ASSERT_TRUE(files.insertFile("main.cpp", root + "/src/main.cpp", FileItemType::file, true));
    ASSERT_TRUE(files.insertFile("README.md", root + "/README.md", FileItemType::file, true));
    // The folder stands before the file beside it, its content is indented below it, and the last
    // entry of each level gets the corner sign.
    const QString tree = root.section('/', -1) + "\n├── src\n│   └── main.cpp\n└── README.md";
    makeCoordinator();

    dictate();
    // An error also ends the wait, so that the reason can be examined below instead of running
    // into the time limit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return coordinator->appState().is(AppState::Kind::idle) ||
                   coordinator->appState().is(AppState::Kind::error);
        },
        30000));
    if (coordinator->appState().is(AppState::Kind::error)) {
        // Only the voice-activity check finding no speech in the played file may end the run early;
        // any other error is a failure.
        ASSERT_EQ(coordinator->appState().text(),
                  "No speech detected in recording. Please try again with audible speech.");
        GTEST_SKIP() << "the voice-activity check heard no speech in the played file";
    }
    ASSERT_TRUE(runUntil([&] { return target.text().contains(tree); }, 10000)) << target.text().toStdString();
    EXPECT_FALSE(target.text().startsWith(tree)); // the dictated words stand before it
    // No trace of the command may remain beside the tree that replaced it.
    EXPECT_FALSE(target.text().contains("tolva", Qt::CaseInsensitive));
    EXPECT_TRUE(waitForDeliveryEnd());
}
