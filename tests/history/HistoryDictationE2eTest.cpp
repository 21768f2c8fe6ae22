// A cloud dictation on the test desktop counted in the statistics file, then found on the History tab:
// its card's copy button puts exactly the row's text on the clipboard, and its player sounds through the
// speaker that the microphone hears.
#include "session/DictationFixture.h"

#include "history/LocalTranscriptionManager.h"
#include "history/views/SimpleAudioPlayer.h"
#include "history/views/TranscriptionHistoryView.h"
#include "platform/Clock.h"
#include "storage/DataFolder.h"
#include "support/AccessibleControls.h"
#include "support/Screenshots.h"
#include "support/SqlProbe.h"

#include <QDate>

namespace {

// What the microphone hears while run goes on, as 16-bit mono samples.
QByteArray heardWhile(const std::function<void()>& run) {
    QProcess recorder;
    recorder.start("parecord", {"--device=mic", "--raw", "--format=s16le", "--rate=16000", "--channels=1",
                                "--latency-msec=20"});
    if (!recorder.waitForStarted(5000))
        return {};
    run();
    recorder.terminate();
    recorder.waitForFinished(5000);
    return recorder.readAllStandardOutput();
}

} // namespace

TEST_F(Dictation, ACloudDictationIsCountedAndItsCardCopiesAndPlaysIt) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    makeCoordinator();
    dictate();
    ASSERT_TRUE(runUntil([&] { return target.text().trimmed() == "Hello from the cloud"; }, 15000))
        << target.text().toStdString();
    EXPECT_TRUE(waitForDeliveryEnd());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !history().isEmpty(); }, 5000));
    const LocalTranscription row = history().first();

    SqlProbe database(QDir(DataFolder::path()).filePath("app.sqlite3"));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return database.value("SELECT word_count FROM activity_stats WHERE id = 1") == "4" &&
                   database.value(
                       QString("SELECT word_count FROM daily_activity WHERE date = '%1'").arg(today)) == "4";
        },
        10000))
        << database.value("SELECT word_count FROM activity_stats").toStdString() << " / "
        << database.value("SELECT date || ':' || word_count FROM daily_activity").toStdString();

    TranscriptionHistoryView screen(
        services_->localHistory(), Clock::system(),
        CardServices{services_->pasteboard(), FilePanels::desktop(), &RecordingPlaybacks::make});
    screen.resize(800, 600);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.list()->builtCards().isEmpty(); }, 5000));
    ASSERT_TRUE(AccessibleControls::press(&screen, "Copy transcription to clipboard"));
    ASSERT_TRUE(target.focus());
    ASSERT_TRUE(runProgram("xdotool", {"key", "ctrl+a", "ctrl+v"}).succeeded());
    EXPECT_TRUE(runUntil([&] { return target.text() == row.text; }, 10000)) << target.text().toStdString();

    ASSERT_TRUE(AccessibleControls::press(&screen, "Expand"));
    const QByteArray heard = heardWhile([&] {
        // The player comes on show a turn of the event loop after the card expands.
        ASSERT_TRUE(runUntil(
            [&] {
                if (AccessibleControls::buttonNames(&screen).contains("Pause audio"))
                    return true;
                AccessibleControls::press(&screen, "Play audio");
                return false;
            },
            5000))
            << AccessibleControls::buttonNames(&screen).join(", ").toStdString();
        // The recording is the dictated speech, about two seconds of it.
        runUntil([] { return false; }, 3000);
    });
    ASSERT_GT(heard.size(), 16000) << "the microphone was not recorded";
    EXPECT_GT(rms(heard), 300.0) << "the recording played silence or not at all";
    // Played to its end, the player offers Play again and shows the whole clip elapsed.
    EXPECT_TRUE(
        runUntil([&] { return AccessibleControls::buttonNames(&screen).contains("Play audio"); }, 15000))
        << AccessibleControls::buttonNames(&screen).join(", ").toStdString();
    const auto* player = screen.findChild<SimpleAudioPlayer*>();
    ASSERT_NE(player, nullptr);
    const QStringList times = player->timeText().split(" / ");
    ASSERT_EQ(times.size(), 2) << player->timeText().toStdString();
    EXPECT_EQ(times[0], times[1]);
    Screenshots::save(screen.grab(), "history-player-ended");
}
