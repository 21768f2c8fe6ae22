/*
 * Drives the history cards, their audio player, the card list and the export sheet as widgets
 * inside the test process. The cards reach the outside through one CardServices value: a fake
 * pasteboard that records writes, panels that answer without a file, and a factory for playbacks
 * that log their calls. Tests find buttons by accessible name or text, click them, and then read
 * the log, the pasteboard or the widget's state. The fixture keeps a pointer to the latest
 * playback so that a test can move its position by hand.
 */
#include "history/HistoryIndex.h"
#include "history/HistoryListModel.h"
#include "history/views/ExportOptionsView.h"
#include "history/views/SimpleAudioPlayer.h"
#include "history/views/TranscriptionCards.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/FakePasteboard.h"

#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A player that moves only when the test says the recording played on.
class FakePlayback final : public RecordingPlayback {
public:
    explicit FakePlayback(QStringList& log) : log_(log) {}
    ~FakePlayback() override { log_ << "gone"; }
    void play() override { log_ << "play"; }
    void pause() override { log_ << "pause"; }
    // Both logs the call and rewinds, so the log tells a replay from the start apart from a
    // resume.
    void seekToStart() override {
        log_ << "seek";
        position = 0;
    }
    qint64 positionMs() const override { return position; }
    qint64 durationMs() const override { return 4000; }
    qint64 position = 0;

private:
    // Refers to the fixture's list, which must outlive the playback because the destructor still
    // writes "gone" to it.
    QStringList& log_;
};

// Answers at once, before the call returns, with no file, as if the user had cancelled.
class NoPanels final : public FilePanels {
public:
    void chooseSaveLocation(const Save&, Chosen done) override { done(std::nullopt); }
    void chooseFileToOpen(const Open&, Chosen done) override { done(std::nullopt); }
};

// The enhanced text differs from the dictated texts used here, so a copy of the wrong one shows.
// The fixed 2025 date serves the check that the year is left out.
LocalTranscription record(const QString& text, std::optional<QUrl> audio = std::nullopt) {
    return {.id = QUuid::createUuid(),
            .text = text,
            .audioFileURL = std::move(audio),
            .duration = 2.0,
            .createdAt = QDateTime(QDate(2025, 3, 5), QTime(15, 7)),
            .enhancedText = "An enhanced text"};
}

class HistoryCards : public ::testing::Test {
protected:
    // Declaration order matters: the defaults file lies in this folder and the registration refers
    // to the defaults, so they are destroyed in reverse.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.conf")};
    SharedInstance<UserDefaults>::Registration sharedDefaults{defaults};
    FakePasteboard pasteboard;
    NoPanels panels;
    QStringList log;
    // Not owned, and not cleared when the player destroys the playback; valid only while the card
    // stays expanded.
    FakePlayback* playback = nullptr;
    CardServices services{pasteboard, panels, [this](const QUrl&) {
                              auto made = std::make_unique<FakePlayback>(log);
                              playback = made.get();
                              return made;
                          }};
};

// Returns the first match that isn't hidden within parent, or null. isVisibleTo also works when
// parent itself was never shown, as with the copy test's card.
template <typename T> T* named(QWidget* parent, const QString& name) {
    for (T* child : parent->findChildren<T*>())
        if ((child->accessibleName() == name || child->property("text").toString() == name) &&
            child->isVisibleTo(parent))
            return child;
    return nullptr;
}

} // namespace

TEST_F(HistoryCards, CopyPutsTheDictatedTextNeverTheEnhancedOne) {
    FullWidthTranscriptionCard card(record("Exactly this"), false, services);
    auto* copy = named<QAbstractButton>(&card, "Copy transcription to clipboard");
    ASSERT_TRUE(copy);
    copy->click();
    EXPECT_EQ(pasteboard.writes, QStringList{"Exactly this"});
    EXPECT_EQ(FullWidthTranscriptionCard::wordsText(record("")), "0 words");
    EXPECT_EQ(FullWidthTranscriptionCard::wordsText(record("one")), "1 words");
    EXPECT_FALSE(FullWidthTranscriptionCard::dateText(record("x").createdAt).contains("2025"));
    // The file was never created, so there is no size to show.
    EXPECT_FALSE(
        FullWidthTranscriptionCard::sizeText(record("x", QUrl::fromLocalFile(folder.filePath("gone.wav")))));
}

TEST_F(HistoryCards, ThePlayerShowsItsProgressReturnsToPlayAtTheEndAndStopsWhenTheCardCollapses) {
    FullWidthTranscriptionCard card(record("with audio", QUrl::fromLocalFile(folder.filePath("audio.wav"))),
                                    false, services);
    card.show();
    EXPECT_FALSE(card.player());
    named<QAbstractButton>(&card, "Expand")->click();
    SimpleAudioPlayer* player = card.player();
    ASSERT_TRUE(player);
    // Expanding builds the player widget, but the playback is made only when Play is first
    // pressed.
    EXPECT_FALSE(player->hasPlayer());
    EXPECT_FALSE(player->isRestartShown());

    named<QAbstractButton>(player, "Play audio")->click();
    EXPECT_EQ(log, QStringList{"play"});
    EXPECT_TRUE(named<QAbstractButton>(player, "Pause audio"));
    EXPECT_TRUE(player->isRestartShown());

    playback->position = 1500;
    // The time text catches up while events run, hence the wait. Part seconds are dropped: 1500 ms
    // shows as 0:01, and the 4000 ms length as 0:04.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->timeText() == "0:01 / 0:04"; }, 2000))
        << player->timeText().toStdString();
    named<QAbstractButton>(player, "Pause audio")->click();
    EXPECT_TRUE(player->isRestartShown()) << "paused midway, restart stays";
    named<QAbstractButton>(player, "Play audio")->click();
    EXPECT_EQ(log, (QStringList{"play", "pause", "play"})) << "resumes where it paused";

    // Played to the end without a press: back on Play, and play starts over.
    playback->position = 4000;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return named<QAbstractButton>(player, "Play audio") != nullptr; }, 2000));
    EXPECT_EQ(player->timeText(), "0:04 / 0:04");
    named<QAbstractButton>(player, "Play audio")->click();
    // Skips the three entries checked above. Reaching the end logged nothing itself; the new press
    // rewinds before it plays.
    EXPECT_EQ(log.mid(3), (QStringList{"seek", "play"}));

    named<QAbstractButton>(&card, "Collapse")->click();
    EXPECT_FALSE(card.player());
    // Collapsing pauses the playback before destroying it.
    EXPECT_EQ(log.mid(5), (QStringList{"pause", "gone"}));
}

TEST_F(HistoryCards, OnlyCardsNearTheVisibleAreaAreBuiltAndExpansionFollowsTheRecord) {
    QList<LocalTranscription> records;
    for (int i = 0; i < 10000; ++i)
        records.append(record(QString("entry %1").arg(i)));
    FakeClock clock;
    HistoryListModel rows(clock);
    rows.setHistory(std::make_shared<HistoryIndex>(records));
    FullWidthTranscriptionListView list(services);
    list.resize(600, 400);
    list.show();
    list.setModel(&rows);
    const QList<FullWidthTranscriptionCard*> built = list.builtCards();
    ASSERT_FALSE(built.isEmpty());
    // Ten thousand rows in a list 400 pixels high must not produce ten thousand widgets.
    EXPECT_LT(built.size(), 40);
    EXPECT_EQ(built.first()->record().text, "entry 0");

    // Expands "entry 1", then removes "entry 0" above it. The expanded card is now first, which
    // shows that the state follows the record and not the position.
    named<QAbstractButton>(built[1], "Expand")->click();
    rows.remove(records.takeFirst().id);
    EXPECT_TRUE(list.builtCards().first()->isExpanded()) << "the same record keeps its card's state";
    rows.remove(records.first().id);
    rows.store(records.first());
    EXPECT_EQ(list.builtCards().first()->record().id, records.first().id);
    EXPECT_FALSE(list.builtCards().first()->isExpanded()) << "a record that left comes back collapsed";
}

TEST_F(HistoryCards, TheExportSheetOffersTheFormatsInOrderAndHandsOverItsChoices) {
    std::optional<std::tuple<qsizetype, ExportFormat, bool>> requested;
    ExportOptionsView sheet({record("a"), record("b")}, ExportFormat::txt, true,
                            [&](const QList<LocalTranscription>& list, ExportFormat format, bool metadata) {
                                requested = {list.size(), format, metadata};
                            });
    QStringList formats;
    for (QRadioButton* option : sheet.findChildren<QRadioButton*>())
        formats << option->text();
    EXPECT_EQ(formats, (QStringList{"Plain Text (.txt)", "PDF Document (.pdf)", "Word Document (.docx)",
                                    "JSON (.json)"}));
    // Index 3 is JSON in the order just checked, and differs from the plain text format the sheet
    // opened with.
    sheet.findChildren<QRadioButton*>().at(3)->click();
    auto* exportButton = named<QAbstractButton>(&sheet, "Export");
    ASSERT_TRUE(exportButton);
    exportButton->click();
    ASSERT_TRUE(requested);
    // Two records, the newly chosen format, and the metadata choice still as it was passed in.
    EXPECT_EQ(*requested, std::make_tuple(qsizetype(2), ExportFormat::json, true));
}
