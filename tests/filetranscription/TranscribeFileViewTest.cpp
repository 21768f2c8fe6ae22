/*
 * Runs the transcription view through one whole job with its services stubbed, then checks on its
 * own that a transcript is stored as notes. Two shared promises, one for the transcript and one
 * for the chat reply, hold each asynchronous step open, so the test can look at the buttons in
 * mid-run before it delivers the result. Results reach the view through the event loop, so the
 * test waits with qWaitFor before it checks the state that follows. The spinner is moved on by
 * advancing the fake clock.
 */
#include "filetranscription/views/TranscribeFileView.h"
#include "filetranscription/SharedServices.h"

#include "notes/NotesFixture.h"
#include "support/FakeClock.h"
#include "support/TestServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The name is part of what is tested: a button is found as "Format" when idle and as
// "Formatting..." while the chat runs. Returns null when no button matches, so a name must be
// asserted before its result is dereferenced.
QPushButton* button(const QWidget& view, const QString& name) {
    for (QPushButton* candidate : view.findChildren<QPushButton*>())
        if (candidate->accessibleName() == name)
            return candidate;
    return nullptr;
}

TEST(TranscribeFileView, ControlsFollowTheRunAndTheText) {
    TestServices desktop{AppServices::Layer::platform}; // the colours follow the stored scheme
    QTemporaryDir home;
    const QString input = home.filePath("talk.wav");
    QFile(input).open(QIODevice::WriteOnly);
    FakeClock clock;
    // QPromise can be moved but not copied, so the test and the stub share one through a pointer.
    auto pending = std::make_shared<QPromise<SpeechEngine::Outcome>>();
    TranscribeFileView::Environment environment;
    // A reference into environment, so the stubs have to be set before environment is moved into
    // the view.
    TranscribeFileServices& services = environment.services;
    services.recordingsFolder = home.filePath("recordings");
    services.temporaryFolder = home.filePath("recordings/temp");
    services.normalize = [](const QString&, const QString& working, const QString& archive,
                            const QString& base, double, const std::atomic<bool>*) {
        return FFmpegService::Result<FFmpegService::NormalizedFiles>(
            FFmpegService::NormalizedFiles{working + "/" + base + ".wav", archive + "/" + base + ".ogg"});
    };
    services.transcribe = [pending](const QString&, const QString&, bool, bool) {
        // Starting the promise only here makes isStarted() the sign that the view has reached this
        // step.
        pending->start();
        return pending->future();
    };
    services.saveTranscription = [](const QString&, const QString&, double) {
        QPromise<bool> saved;
        saved.start();
        saved.addResult(true);
        saved.finish();
        // The future shares the promise's state, so the finished result outlives the local
        // promise.
        return saved.future();
    };
    services.isProviderUsable = [](ProviderType) { return true; };
    auto reply = std::make_shared<QPromise<TranscribeFileServices::ChatResult>>();
    services.chat = [reply](const QString&, ProviderType) {
        reply->start();
        return reply->future();
    };
    TranscribeFileView view(std::move(environment), clock);

    for (const char* name : {"Choose File", "View Models", "View History", "Reset", "Copy Transcription",
                             "Format", "Create Note"})
        ASSERT_NE(button(view, name), nullptr) << name;
    const auto* language = view.findChild<QComboBox*>();
    ASSERT_EQ(language->count(), 20);
    EXPECT_EQ(language->itemText(0), "English");
    EXPECT_EQ(language->itemData(19).toString(), "no");
    // isVisibleTo is needed because the view is never shown, which would make isVisible() false
    // whatever the state.
    EXPECT_FALSE(view.findChild<QCheckBox*>()->isVisibleTo(&view)) << "no model: no translation";
    for (const char* name : {"Copy Transcription", "Format", "Create Note", "Reset"})
        EXPECT_FALSE(button(view, name)->isEnabled()) << name;

    view.model().chooseFile(QUrl::fromLocalFile(input));
    // No event has been processed yet, so the run must lock the button inside chooseFile itself.
    EXPECT_FALSE(button(view, "Choose File")->isEnabled());
    EXPECT_TRUE(button(view, "Reset")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending->future().isStarted(); }, 10000));
    // The bar's fill eases towards each new value instead of jumping to it.
    clock.advance(1000);
    const double progress = view.model().progress();
    ASSERT_GT(progress, 0.1);
    EXPECT_LT(view.shownProgress(), progress);
    // The doubles are compared exactly: the easing has to land on the target, not just come near
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.shownProgress() == progress; }, 2000))
        << view.shownProgress() << " of " << progress;
    TranscriptionResult result;
    result.text = "done";
    pending->addResult(result);
    pending->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.model().isTranscribing(); }, 10000));
    EXPECT_TRUE(button(view, "Choose File")->isEnabled());
    for (const char* name : {"Copy Transcription", "Format", "Create Note"})
        EXPECT_TRUE(button(view, name)->isEnabled()) << name;

    // While the text is tidied up a turning spinner stands in for the Format symbol.
    const QImage symbol = button(view, "Format")->icon().pixmap(11, 11).toImage();
    button(view, "Format")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->future().isStarted(); }, 10000));
    QPushButton* formatting = button(view, "Formatting...");
    ASSERT_NE(formatting, nullptr);
    EXPECT_FALSE(formatting->isEnabled());
    EXPECT_TRUE(view.isSpinnerTurning());
    const QImage firstFrame = formatting->icon().pixmap(11, 11).toImage();
    clock.advance(TranscribeFileView::spinnerStepMs);
    EXPECT_NE(firstFrame, symbol);
    EXPECT_NE(formatting->icon().pixmap(11, 11).toImage(), firstFrame);
    reply->addResult(TranscribeFileServices::ChatResult("Done."));
    reply->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.model().isTidyingUp(); }, 10000));
    EXPECT_FALSE(view.isSpinnerTurning());
    ASSERT_NE(button(view, "Format"), nullptr);
    EXPECT_EQ(button(view, "Format")->icon().pixmap(11, 11).toImage(), symbol);
}

class TranscriptNote : public NotesFixture {};

TEST_F(TranscriptNote, TheTranscriptBecomesANoteOfTheActiveList) {
    NotesManager& notes = make();
    // The first 60 of the 70 letters are expected as the description, while the note text keeps
    // everything, the blank line and the second paragraph included.
    const QString text = QString(70, 'a') + "\n\n[0:02] Speaker 2: hi";
    // The same text twice must give two notes with their own ids, not one merged note.
    ASSERT_TRUE(FileTranscription::createNote(notes, defaults(), text));
    ASSERT_TRUE(FileTranscription::createNote(notes, defaults(), text));
    const auto list = notes.activeList();
    ASSERT_TRUE(list);
    const QList<NoteItem> stored = notes.notesInList(list->id);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_NE(stored[0].id, stored[1].id);
    EXPECT_EQ(stored[0].noteText, text);
    EXPECT_EQ(stored[0].description, QString(60, 'a'));
    EXPECT_EQ(stored[0].category, "General");
}

} // namespace
