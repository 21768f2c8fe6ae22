/*
 * Checks the way dictated text takes through mode processing: a mode is chosen, its prompt is
 * wrapped into an instruction, a rewrite function is called, and its result or a fallback is
 * delivered. The first group passes in a rewrite that only records its calls, so the tests can see
 * which mode was chosen and whether a request was made at all. The second group uses the real chat
 * and task classes against a fake HTTP server, to check the request body and to show that
 * cancelling reaches the running request.
 */
#include "app/TextRewrite.h"
#include "cloud/CloudTestFixture.h"
#include "cloud/FutureWait.h"
#include "modes/ModeCatalog.h"
#include "modes/ModeOverrideStore.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModeSelectionCoordinator.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"
#include "tasks/TasksAPI.h"
#include "transcription/VoiceActivityDetector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPromise>

#include <gtest/gtest.h>

namespace {

// matched is read anew on each call, so a test can change the front application's mode between two
// texts.
class FixedCatalog : public ModeCatalog {
public:
    QList<Mode> list;
    std::optional<Mode> matched;
    QList<Mode> modes() const override { return list; }
    std::optional<Mode> matchingModeForCurrentContext() override { return matched; }
};

// Returns a future that is finished already, so the rewrite answers without a thread or an event
// loop.
QFuture<std::expected<QString, ProviderError>> ready(std::expected<QString, ProviderError> value) {
    QPromise<std::expected<QString, ProviderError>> promise;
    promise.start();
    promise.addResult(std::move(value));
    // Needed before the promise goes out of scope: the destructor of an unfinished QPromise
    // cancels its future.
    promise.finish();
    return promise.future();
}

class ModeProcessing : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::storage};

    // Runs after the members declared below have been built. The selection was therefore created
    // with an empty catalogue and has to load the modes once the list is filled.
    ModeProcessing() {
        catalog.list = {email, quiet, other};
        selection.loadAvailableModes();
        UserDefaults::shared().setValue(ModeProcessingService::stylesEnabledKey, true);
    }

    QString process(const QString& text) { return waitFor(service.processText(text)); }

    Mode email{
        .name = "Email", .prompt = "Write an email", .apps = {}, .websites = {}, .voiceTrigger = "Email"};
    Mode quiet{.name = "Quiet", .prompt = "", .apps = {}, .websites = {}, .voiceTrigger = "quiet"};
    Mode other{.name = "Other", .prompt = "Be formal", .apps = {"Text Editor"}, .websites = {}};
    FixedCatalog catalog;
    VoiceActivityDetector voiceActivity;
    // Declared after the catalogue and the voice detector, which its initialiser uses.
    ModeSelectionCoordinator selection{services_.modeOverride(), voiceActivity, &catalog};
    QList<QPair<QString, QString>> calls; // text, instruction
    bool fails = false;
    ModeProcessingService service{
        selection, UserDefaults::shared(),
        [this](const QString& text, const QString& instruction, const std::optional<QFuture<void>>&) {
            // Recorded before the outcome is decided, so a failed rewrite counts as a call too.
            calls.append({text, instruction});
            if (fails)
                return ready(std::unexpected(ProviderError::apiError(500, "down")));
            return ready("rewritten: " + text);
        }};
};

} // namespace

TEST_F(ModeProcessing, TheSwitchThenTheTriggerThenTheOverrideThenTheMatchDecide) {
    catalog.matched = other;
    selection.setModeOverride(other);
    // Override and match both point to Other, yet the spoken trigger wins. "email, hi Anna." loses
    // the trigger, the comma after it and the final full stop.
    EXPECT_EQ(process("email, hi Anna."), "rewritten: hi Anna");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().second, ModeProcessingService::instructionPrefix + QString("Write an email") +
                                        ModeProcessingService::instructionSuffix);

    EXPECT_EQ(process("Quiet: just this."), "just this");      // an empty prompt only removes the trigger
    EXPECT_EQ(process("no trigger"), "rewritten: no trigger"); // the override
    // Two calls so far, for Email and for the override; Quiet has an empty prompt and made none.
    EXPECT_EQ(calls.size(), 2);
    // The prompt starts right after the prefix, at character 54, and "Be formal" has 9 characters.
    // Rewording the prefix to another length means changing the 54.
    EXPECT_EQ(calls.last().second.mid(54, 9), "Be formal");

    // With the override gone the context match decides. Quiet has nothing to ask for, so the text
    // comes back unchanged and no call is made.
    selection.clearModeOverride();
    catalog.matched = quiet;
    EXPECT_EQ(process("matched but empty"), "matched but empty");
    catalog.matched.reset();
    EXPECT_EQ(process("nothing applies"), "nothing applies");
    EXPECT_EQ(calls.size(), 2);

    // The switch comes before everything else: with styles off not even the trigger is cut from
    // the text.
    UserDefaults::shared().setValue(ModeProcessingService::stylesEnabledKey, false);
    EXPECT_EQ(process("email, off"), "email, off");
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(ModeProcessing, AFailedRewriteDeliversTheTextOrTheRestAfterTheTrigger) {
    fails = true;
    catalog.matched = other;
    // No trigger was spoken, so the fallback is the whole text. In the next case the trigger and
    // the full stop are gone although the rewrite failed.
    EXPECT_EQ(process("in the editor"), "in the editor");
    EXPECT_EQ(process("Email: to Bob."), "to Bob");
    // Both rewrites were really tried; the texts above are fallbacks and not skipped calls.
    EXPECT_EQ(calls.size(), 2);
}

namespace {

class ModeChat : public CloudTestFixture {
protected:
    VoiceActivityDetector voiceActivity;
};

} // namespace

TEST_F(ModeChat, TheRewriteSendsTheInstructionAndTheTranscriptToTheChosenProvider) {
    OpenAIService chat{keychain, UserDefaults::shared(), services_.http()};
    // Directs the requests to the fake server, whichever provider is asked for.
    chat.setBaseURLResolver([this](ProviderType) { return fakeBaseURL(); });
    TasksAPI tasks{chat, keychain, UserDefaults::shared()};
    setKey(ProviderType::openAI, "sk-test");
    // The answer comes in quotation marks with a line break at its end; both must be gone from the
    // delivered text.
    server.enqueue(FakeHttpReply::json(
        200, R"({"choices":[{"message":{"content":"\"Dear Anna, see you Monday.\"\n"}}]})"));
    FixedCatalog catalog;
    ModeSelectionCoordinator selection{services_.modeOverride(), voiceActivity, &catalog};
    ModeProcessingService service{selection, UserDefaults::shared(), textRewrite(tasks)};
    const Mode email{.name = "Email", .prompt = "Write an email", .apps = {}, .websites = {}};
    // The mode is handed over directly, so neither a trigger nor the selection takes part, and the
    // catalogue can stay empty.
    const auto reply = waitFor(service.processWithMode("hi Anna, see you Monday", email));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "Dear Anna, see you Monday.");
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonArray messages =
        QJsonDocument::fromJson(server.requests().first().body).object().value("messages").toArray();
    // The second message carries the transcript, a blank line and then the instruction.
    const QString user = messages.at(1).toObject().value("content").toString();
    EXPECT_TRUE(user.contains("hi Anna, see you Monday\n\nInstruction: " +
                              ModeProcessingService::instruction("Write an email")))
        << user.toStdString();
}

TEST_F(ModeChat, ARewriteTheDictationStopsWaitingForIsAborted) {
    OpenAIService chat{keychain, UserDefaults::shared(), services_.http()};
    chat.setBaseURLResolver([this](ProviderType) { return fakeBaseURL(); });
    TasksAPI tasks{chat, keychain, UserDefaults::shared()};
    setKey(ProviderType::openAI, "sk-test");
    UserDefaults::shared().setValue(ModeProcessingService::stylesEnabledKey, true);
    FakeHttpReply late = FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"too late"}}]})");
    // One minute, against the ten seconds waited below, so only an abort can end the request in
    // time.
    late.delayMs = 60000;
    server.enqueue(late);
    FixedCatalog catalog;
    catalog.matched = Mode{.name = "Email", .prompt = "Write an email", .apps = {}, .websites = {}};
    ModeSelectionCoordinator selection{services_.modeOverride(), voiceActivity, &catalog};
    const TextRewrite rewrite = textRewrite(tasks);
    // Guards the list, which the service's callback fills and the test reads.
    QMutex sentMutex;
    QList<QFuture<std::expected<QString, ProviderError>>> sent;
    // Wraps the real rewrite to keep the request's own future, as processText gives out only the
    // future of the delivered text. The abort future has to be passed on, or cancelling would not
    // reach the request.
    ModeProcessingService service{
        selection, UserDefaults::shared(),
        [&](const QString& text, const QString& how, const std::optional<QFuture<void>>& abortWhenCanceled) {
            auto request = rewrite(text, how, abortWhenCanceled);
            const QMutexLocker lock(&sentMutex);
            sent.append(request);
            return request;
        }};
    QFuture<QString> delivered = service.processText("hi Anna");
    // Cancelling before the request is on its way could end the work early, and the test would
    // then show nothing about aborting a running request.
    ASSERT_TRUE(server.waitForRequests(1));
    delivered.cancel(); // as the dictation's watchdog does

    // Copied out under the lock, so that the wait below does not hold it. Copies of a QFuture
    // share one state.
    QFuture<std::expected<QString, ProviderError>> request;
    {
        const QMutexLocker lock(&sentMutex);
        ASSERT_EQ(sent.size(), 1);
        request = sent.first();
    }
    // Ended by the abort, long before the server would answer.
    const auto reply = waitFor(request, 10000);
    ASSERT_FALSE(reply.has_value());
    // The request ends with the transport's own cancelled error, which sets it apart from a
    // timeout or a server error.
    EXPECT_EQ(reply.error(), ProviderError::fromTransport(TransportError{TransportError::Kind::cancelled}));
    EXPECT_TRUE(delivered.isCanceled());
}
