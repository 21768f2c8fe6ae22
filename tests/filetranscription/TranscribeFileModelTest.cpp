/*
 * Drives TranscribeFileModel from a chosen file to the finished, formatted, copied or noted text,
 * with its services replaced by lambdas. Each test sets the answers in a Fixture, builds a screen
 * over its services and clock, calls the screen as the user interface would, and pumps the Qt
 * event loop until the state it waits for is reached. Timers run on a FakeClock that moves when a
 * test advances it, while waiting for asynchronous work uses real time. Where the order of events
 * matters, a promise kept by the test holds the answer back until the right moment.
 */
#include "filetranscription/TranscribeFileModel.h"

#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Results reach the screen through the event loop, so it has to be pumped while waiting; sleeping
// would block them. The condition is asked once more at the end, so a result that arrives in the
// last round still counts. The timeout is in real milliseconds and does not move the FakeClock.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Gives a future that is already finished. The promise has to be finished before it goes out of
// scope, since QPromise's destructor cancels an unfinished one; the future shares the state and
// keeps the result.
template <typename T> QFuture<T> ready(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

TranscriptionResult result(const QString& text, double duration = 3.5) {
    TranscriptionResult r;
    r.text = text;
    r.duration = duration;
    return r;
}

UnifiedModel model(const QString& name, bool translates) {
    UnifiedModel m;
    m.id = QUuid::createUuid();
    m.name = name;
    m.shortName = name;
    m.capabilities.supportsTranslation = translates;
    return m;
}

// The screen over fakes: ffmpeg writes both files, the engine and the history answer as told.
struct Fixture {
    // The lambdas below capture this, so a Fixture must stay where it was built and outlive the
    // screen. The tests declare it first, which makes it the last to be destroyed.
    QTemporaryDir home;
    FakeClock clock;
    TranscribeFileServices services;
    QString input;
    // The answers are read when a service is called, not when it is set up, so a test can change
    // them between two runs of the same screen.
    std::optional<FFmpegService::Error> conversionError;
    // Left empty, the length is unknown, and the run goes ahead without a duration limit being
    // hit.
    std::optional<double> probed;
    SpeechEngine::Outcome recognised = result("hello there world");
    // When set, transcribe hands out this unfinished future, and the run stays in progress until
    // the test adds a result and finishes it.
    std::shared_ptr<QPromise<SpeechEngine::Outcome>> pendingRecognition;
    DiarizationService::Result diarized = QList<DiarizedSegment>{};
    bool saveSucceeds = true;
    QStringList saved; // text, recording
    std::optional<UnifiedModel> selected;
    QStringList usable;
    // Taken from the front, one for each chat call; once the list is empty, the answer is an empty
    // string.
    QList<TranscribeFileServices::ChatResult> replies;
    // When set, it goes before replies, so a test can answer a chat request after doing something
    // else first.
    std::shared_ptr<QPromise<TranscribeFileServices::ChatResult>> pendingChat;
    QStringList prompts;
    // Counts calls, failed ones included, which lets a test show that no second run began.
    int conversions = 0;

    Fixture() {
        input = QDir(home.path()).filePath("talk.mp3");
        QFile file(input);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Neither folder is created here, and QFile::open does not create missing ones, so both
        // must exist by the time normalize writes into them.
        services.recordingsFolder = QDir(home.path()).filePath("recordings");
        services.temporaryFolder = QDir(home.path()).filePath("recordings/temp");
        services.probeDuration = [this](const QString&, const std::atomic<bool>*) { return probed; };
        services.normalize =
            [this](const QString&, const QString& working, const QString& archive, const QString& base,
                   double,
                   const std::atomic<bool>*) -> FFmpegService::Result<FFmpegService::NormalizedFiles> {
            ++conversions;
            const QString wav = QDir(working).filePath(base + ".wav");
            const QString ogg = QDir(archive).filePath(base + ".ogg");
            // Opening for writing creates an empty file, and the temporary QFile closes it at the
            // end of the statement.
            QFile(wav).open(QIODevice::WriteOnly);
            QFile(ogg).open(QIODevice::WriteOnly);
            // The error is returned after both files exist, so a failed conversion leaves
            // something behind for the screen to clean up.
            if (conversionError)
                return std::unexpected(*conversionError);
            return FFmpegService::NormalizedFiles{wav, ogg};
        };
        services.diarize = [this](const QString&, const std::atomic<bool>*) { return diarized; };
        services.transcribe = [this](const QString&, const QString&, bool, bool) {
            if (pendingRecognition) {
                // A result can be added only to a started promise. Starting it here also tells a
                // waiting test that the run has got as far as recognition.
                pendingRecognition->start();
                return pendingRecognition->future();
            }
            return ready(recognised);
        };
        services.saveTranscription = [this](const QString& text, const QString& recording, double) {
            // Recorded even when saving is set to fail, so a filled list does not mean that the
            // save succeeded.
            saved = {text, recording};
            return ready(saveSucceeds);
        };
        services.selectedModel = [this] { return selected; };
        // usable holds the providers' raw string values, such as "groq", and is empty by default,
        // so no provider can be used until a test names one.
        services.isProviderUsable = [this](ProviderType p) { return usable.contains(p.toRawValue()); };
        services.preferredProvider = [] { return QString(); };
        services.chat = [this](const QString& prompt, ProviderType) {
            prompts << prompt;
            if (pendingChat) {
                pendingChat->start();
                return pendingChat->future();
            }
            return ready(replies.isEmpty() ? TranscribeFileServices::ChatResult("") : replies.takeFirst());
        };
    }

    // The temporary folder lies inside the recordings folder, but QDir::Files leaves out folders
    // and does not descend, so no file is counted twice. A folder that does not exist adds
    // nothing.
    QStringList leftFiles() const {
        QStringList names;
        for (const QString& folder : {services.recordingsFolder, services.temporaryFolder})
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                names << name;
        return names;
    }
};

TEST(TranscribeFileModel, ASuccessfulRunKeepsOnlyTheArchiveAndShowsTheText) {
    Fixture f;
    TranscribeFileModel screen(f.services, f.clock);
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    // True straight after the call, before any event has been processed, so the user interface can
    // show the run at once.
    EXPECT_TRUE(screen.isTranscribing());
    EXPECT_EQ(screen.selectedFileName(), "talk.mp3");
    ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));
    EXPECT_EQ(screen.transcribedText(), "hello there world");
    EXPECT_EQ(screen.errorMessage(), std::nullopt);
    EXPECT_EQ(screen.progress(), 1.0);
    EXPECT_TRUE(screen.transcriptionTime().has_value());
    EXPECT_FALSE(screen.isProgressTimerActive());
    // The one file left is the archived ogg; the wav in the temporary folder is gone by the time
    // isTranscribing() turns false.
    ASSERT_EQ(f.leftFiles().size(), 1);
    const QString ogg = f.leftFiles().first();
    EXPECT_TRUE(ogg.startsWith("import-") && ogg.endsWith("-talk.ogg")) << qPrintable(ogg);
    // The history receives the full path of the archive, not that of the deleted working file.
    EXPECT_EQ(f.saved, (QStringList{"hello there world", QDir(f.services.recordingsFolder).filePath(ogg)}));
}

TEST(TranscribeFileModel, EveryFailureRemovesBothFilesAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> arrange;
        QString message;
    };
    // The first three cases fail during the run, and their message starts with "Failed to
    // transcribe:". An overlong file is turned down with the limit message alone; 36061 s makes
    // 601 whole minutes.
    const Case cases[] = {
        {"conversion",
         [](Fixture& f) {
             f.conversionError =
                 FFmpegService::Error{FFmpegService::Error::Kind::conversionFailed, "bad data"};
         },
         "Failed to transcribe: Audio conversion failed: bad data"},
        {"recognition",
         [](Fixture& f) {
             f.recognised = std::unexpected(EngineError(DomainError{"d", 1, "no model"}));
         },
         "Failed to transcribe: no model"},
        {"history", [](Fixture& f) { f.saveSucceeds = false; },
         "Failed to transcribe: The transcription could not be saved."},
        {"too long", [](Fixture& f) { f.probed = 36001 + 60; },
         "talk.mp3 is 601 minutes long which exceeds the 600 minute import limit."},
    };
    for (const Case& c : cases) {
        // A fresh Fixture for each case gives it an empty home folder, so files left by one case
        // cannot be blamed on the next.
        Fixture f;
        c.arrange(f);
        TranscribeFileModel screen(f.services, f.clock);
        screen.chooseFile(QUrl::fromLocalFile(f.input));
        ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); })) << c.name;
        EXPECT_EQ(screen.errorMessage(), c.message) << c.name;
        // A failed run puts the bar back to zero instead of leaving it where it stopped.
        EXPECT_EQ(screen.progress(), 0.0) << c.name;
        EXPECT_TRUE(screen.transcribedText().isEmpty()) << c.name;
        EXPECT_EQ(f.leftFiles(), QStringList{}) << c.name;
    }
}

TEST(TranscribeFileModel, ProgressCreepsTowardsNinetyFiveAndOneRunAtATime) {
    Fixture f;
    f.pendingRecognition = std::make_shared<QPromise<SpeechEngine::Outcome>>();
    TranscribeFileModel screen(f.services, f.clock);
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    // Wait until recognition has been asked for before moving the clock, so that the time is
    // advanced in a run that is known to be waiting.
    ASSERT_TRUE(waitUntil([&] { return f.conversions == 1 && f.pendingRecognition->future().isStarted(); }));
    f.clock.advance(1000);
    // One second holds ten steps of 100 ms, and each closes 2% of the gap to 0.95. That gives 0.95
    // * (1 - 0.817), about 0.174. The bar can come close to 0.95 but not reach it; the jump to 1.0
    // belongs to a finished run.
    EXPECT_NEAR(screen.progress(), 0.95 * (1 - std::pow(0.98, 10)), 1e-9);
    EXPECT_NEAR(*screen.elapsedSeconds(), 1.0, 1e-9);
    f.clock.advance(60000);
    EXPECT_GT(screen.progress(), 0.94);
    EXPECT_LT(screen.progress(), 0.95);
    EXPECT_TRUE(RecordingsCleanup::TempInUse::held()); // deleting every recording spares its working file
    // The bar has all but stopped; the elapsed counter still moves, once a second.
    int changes = 0;
    QObject::connect(&screen, &TranscribeFileModel::changed, [&] { ++changes; });
    f.clock.advance(1000);
    // The ten small steps in this second report nothing, as the bar hardly moves by then; the one
    // signal comes from the elapsed counter.
    EXPECT_EQ(changes, 1);

    // A drop or a chosen file while the run goes on starts nothing.
    screen.handleDrop({QUrl::fromLocalFile(f.input)});
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    // Gives a wrongly started second run the chance to reach the conversion counter before it is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.conversions, 1);

    // The reset leaves the run going.
    screen.resetResult();
    EXPECT_TRUE(screen.isTranscribing());
    f.pendingRecognition->addResult(result("late words"));
    f.pendingRecognition->finish();
    ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));
    EXPECT_EQ(screen.transcribedText(), "late words");
    // The mark on the temporary folder may be released a little after isTranscribing() turns
    // false, so this waits instead of checking at once.
    EXPECT_TRUE(waitUntil([] { return !RecordingsCleanup::TempInUse::held(); }));
    // The reset cleared the timing, so the run still delivers its text but has no duration to
    // show, unlike a run left alone.
    EXPECT_EQ(screen.transcriptionTime(), std::nullopt);
}

TEST(TranscribeFileModel, ChecksRefuseBeforeAnythingStarts) {
    Fixture f;
    TranscribeFileModel screen(f.services, f.clock);
    // The home folder itself is chosen, so the file check has to refuse it before a run begins.
    screen.chooseFile(QUrl::fromLocalFile(f.home.path()));
    EXPECT_TRUE(screen.errorMessage()->endsWith("is a folder or bundle, not an audio file."));

    f.selected = model("Tiny English", false);
    // The option can be switched on although the selected model cannot translate; the conflict is
    // caught when a file is chosen, before any conversion.
    screen.setTranslateToEnglish(true);
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    EXPECT_FALSE(screen.isTranscribing());
    EXPECT_TRUE(
        screen.errorMessage()->startsWith("The selected model (Tiny English) doesn't support translation."));
    EXPECT_EQ(f.conversions, 0);

    // Selecting a model without translation turns the option off.
    f.selected = model("Other", false);
    // The screen has to be told about a new selection; changing the Fixture's value does not reach
    // it by itself.
    screen.selectedModelChanged();
    EXPECT_FALSE(screen.translateToEnglish());
}

TEST(TranscribeFileModel, SpeakersLabelTheTextOrTheFailureIsSaid) {
    Fixture f;
    f.diarized = QList<DiarizedSegment>{{QUuid::createUuid(), "Speaker 1", 0, 1, {}},
                                        {QUuid::createUuid(), "Speaker 2", 1, 2, {}}};
    TranscribeFileModel screen(f.services, f.clock);
    screen.setIdentifySpeakers(true);
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));
    // Three words over two segments of 1 s each give the first 1.5, rounded down to one, and the
    // last takes the other two.
    EXPECT_EQ(screen.transcribedText(), "[0:00] Speaker 1: hello\n\n[0:01] Speaker 2: there world");
    // The history stores the labelled text, the same as the one on screen.
    EXPECT_EQ(f.saved.value(0), screen.transcribedText());

    f.diarized = std::unexpected(DiarizationService::Error{"unreadable"});
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));
    // Failing to tell the speakers apart does not fail the run: the plain text is shown together
    // with the message. The option is still on from the first run, so it need not be set again.
    EXPECT_EQ(screen.transcribedText(), "hello there world");
    EXPECT_EQ(screen.errorMessage(), QString::fromUtf8(TranscribeFileModel::speakersFailedMessage));

    // Running out of memory ends the run the same way, never at "Transcribing…".
    f.services.diarize = [](const QString&, const std::atomic<bool>*) -> DiarizationService::Result {
        throw std::bad_alloc();
    };
    // A second screen is built after the service was replaced, and it needs the option switched on
    // for itself.
    TranscribeFileModel another(f.services, f.clock);
    another.setIdentifySpeakers(true);
    another.chooseFile(QUrl::fromLocalFile(f.input));
    ASSERT_TRUE(waitUntil([&] { return !another.isTranscribing(); }));
    EXPECT_EQ(another.transcribedText(), "hello there world");
    EXPECT_EQ(another.errorMessage(), QString::fromUtf8(TranscribeFileModel::speakersFailedMessage));
}

TEST(TranscribeFileModel, FormattingAsksForAKeyNamesSpeakersAndReplacesTheText) {
    Fixture f;
    f.recognised = result("hello there");
    TranscribeFileModel screen(f.services, f.clock);
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));

    screen.requestFormatting();
    // Without a usable provider the request ends in the key dialog, and no prompt is sent.
    ASSERT_TRUE(waitUntil([&] { return screen.showAPIKeyModal(); }));
    EXPECT_TRUE(f.prompts.isEmpty());

    f.usable = {"groq"};
    f.replies = {TranscribeFileServices::ChatResult("  Hello there.\n")};
    screen.requestFormatting();
    // Both conditions are needed: isTidyingUp() alone could still be false because the request has
    // not begun yet.
    ASSERT_TRUE(waitUntil([&] { return f.prompts.size() == 1 && !screen.isTidyingUp(); }));
    // The text has no speaker labels, so formatting goes straight to the provider without the name
    // sheet, and the reply is trimmed before it replaces the text.
    EXPECT_EQ(screen.transcribedText(), "Hello there.");

    // A failed request leaves the text and says why; only whitespace back changes nothing.
    f.replies = {std::unexpected(QString("offline"))};
    screen.startTidyUp({});
    ASSERT_TRUE(waitUntil([&] { return !screen.isTidyingUp(); }));
    EXPECT_EQ(screen.tidyUpError(), "Format failed: offline");
    EXPECT_EQ(screen.transcribedText(), "Hello there.");
    f.replies = {TranscribeFileServices::ChatResult(" \n")};
    screen.startTidyUp({});
    ASSERT_TRUE(waitUntil([&] { return !screen.isTidyingUp(); }));
    // A new attempt clears the earlier error, even when its reply is blank and the text stays as
    // it was.
    EXPECT_EQ(screen.tidyUpError(), std::nullopt);
    EXPECT_EQ(screen.transcribedText(), "Hello there.");

    f.usable = {};
    screen.startTidyUp({});
    ASSERT_TRUE(waitUntil([&] { return !screen.isTidyingUp(); }));
    // Started directly, a tidy-up without a provider reports an error in place of opening the key
    // dialog.
    EXPECT_EQ(screen.tidyUpError(), "No LLM provider configured. Add one in Settings → Providers.");
}

TEST(TranscribeFileModel, ATidyUpAnsweringAfterTheUserMovedOnIsDropped) {
    // There are two ways of moving on, and both must disown the request: clearing the result and
    // transcribing another file.
    for (const bool newFile : {false, true}) {
        Fixture f;
        f.usable = {"groq"};
        f.recognised = result("first words");
        TranscribeFileModel screen(f.services, f.clock);
        screen.chooseFile(QUrl::fromLocalFile(f.input));
        ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));
        f.pendingChat = std::make_shared<QPromise<TranscribeFileServices::ChatResult>>();
        screen.startTidyUp({});
        // The request has to be on its way first. Otherwise there would be no late answer to drop,
        // and the promise would not be started when its result is added.
        ASSERT_TRUE(waitUntil([&] { return f.prompts.size() == 1; }));

        if (newFile) {
            f.recognised = result("second file");
            screen.chooseFile(QUrl::fromLocalFile(f.input));
            ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));
        } else {
            screen.resetResult();
        }
        // The busy state ends with the user's action and does not wait for the provider to answer.
        EXPECT_FALSE(screen.isTidyingUp());
        f.pendingChat->addResult(TranscribeFileServices::ChatResult("First words, tidied."));
        f.pendingChat->finish();
        QCoreApplication::processEvents();
        // Together with the line above, this delivers whatever the late answer queued. Without it
        // the checks below could pass simply because the answer had not arrived yet.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(screen.transcribedText(), newFile ? "second file" : "") << newFile;
        EXPECT_EQ(screen.tidyUpError(), std::nullopt);
        EXPECT_EQ(f.prompts.size(), 1);
    }
}

TEST(TranscribeFileModel, LabelledTextOpensTheNameSheetKeepingEarlierNames) {
    Fixture f;
    f.recognised = result("a b");
    f.diarized = QList<DiarizedSegment>{{QUuid::createUuid(), "Speaker 2", 0, 1, {}},
                                        {QUuid::createUuid(), "Speaker 1", 1, 2, {}}};
    f.usable = {"openai"};
    TranscribeFileModel screen(f.services, f.clock);
    screen.setIdentifySpeakers(true);
    // Set before the file is chosen, so the name has to survive the start and end of a run.
    screen.setSpeakerName("Speaker 1", "Ann");
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));
    screen.requestFormatting();
    ASSERT_TRUE(waitUntil([&] { return screen.formatSheetData().has_value(); }));
    // The sheet lists speakers as they first appear in the text, so Speaker 2 comes before Speaker
    // 1.
    EXPECT_EQ(screen.formatSheetData()->speakers, (QStringList{"Speaker 2", "Speaker 1"}));
    EXPECT_EQ(screen.speakerNameMappings().value("Speaker 1"), "Ann");
    // The speaker without a name gets an entry as well, next to the name given earlier.
    EXPECT_TRUE(screen.speakerNameMappings().contains("Speaker 2"));

    screen.startTidyUp(screen.formatSheetData()->speakers);
    // The sheet closes as soon as the tidy-up starts, before any reply.
    EXPECT_FALSE(screen.formatSheetData().has_value());
    ASSERT_TRUE(waitUntil([&] { return !screen.isTidyingUp(); }));
    ASSERT_EQ(f.prompts.size(), 1);
    EXPECT_TRUE(f.prompts[0].contains("- Replace \"Speaker 1\" with \"Ann\"\n"));
    // A speaker left unnamed gets no replacement line, so the prompt does not ask for an empty
    // name.
    EXPECT_FALSE(f.prompts[0].contains("\"Speaker 2\" with"));
}

TEST(TranscribeFileModel, ConfirmationsLastOneAndAHalfSecondsFromTheFirstPress) {
    Fixture f;
    QStringList copied;
    int notes = 0;
    f.services.copyText = [&](const QString& text) { copied << text; };
    // The first note is reported as stored and the second as not stored.
    f.services.createNote = [&](const QString&) { return ++notes == 1; };
    TranscribeFileModel screen(f.services, f.clock);
    screen.chooseFile(QUrl::fromLocalFile(f.input));
    ASSERT_TRUE(waitUntil([&] { return !screen.isTranscribing(); }));

    screen.copyTranscription();
    EXPECT_EQ(copied, QStringList{"hello there world"});
    EXPECT_TRUE(screen.showCopiedFeedback());
    f.clock.advance(1000);
    screen.copyTranscription();
    f.clock.advance(600);
    // 1600 ms have passed since the first press and 600 since the second. If the second press
    // restarted the timer, the confirmation would still be showing until 2500 ms.
    EXPECT_FALSE(screen.showCopiedFeedback());

    screen.createNote();
    EXPECT_TRUE(screen.showNoteCreatedFeedback());
    // Exactly 1500 ms must be enough to end the first confirmation; if it lasted longer, the check
    // after the failed note would still see it.
    f.clock.advance(1500);
    screen.createNote(); // not stored: no confirmation
    EXPECT_FALSE(screen.showNoteCreatedFeedback());
}

} // namespace
