// The Import tab of the program itself in the desktop session: files typed into its file dialog over the
// accessibility bus become history rows with their Ogg recordings, split by speaker when asked; a file that
// is not audio is refused with the converter's error and leaves nothing behind.
#include "storage/DataFolder.h"
#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"
#include "support/RunningProgram.h"
#include "support/SqlProbe.h"
#include "support/TestModels.h"
#include "support/TestSpeech.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A real speech model makes the words checkable; the tiny test model only runs the pipeline.
QString realWhisperModel() {
    return qEnvironmentVariable("CORVELLAN_TEST_WHISPER_MODEL");
}

// The options make ffprobe print the bare number without a key or section. A failed probe gives
// -1, which the test's lower limit of one second rejects.
double probedSeconds(const QString& path) {
    const ProgramResult probe = runProgram("ffprobe", {"-v", "error", "-show_entries", "format=duration",
                                                       "-of", "default=noprint_wrappers=1:nokey=1", path});
    return probe.succeeded() ? probe.output.trimmed().toDouble() : -1;
}

// Puts a speech model in place before each test and holds the program that the test runs. SetUp
// does not start it: each test first prepares its audio files and then calls start. Results are
// read from outside the program, through the accessibility bus, the database file and the
// recordings folder.
class ImportTab : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        const QString models = QDir::home().filePath(".corvellan/models");
        ASSERT_TRUE(QDir().mkpath(models));
        const QString model =
            realWhisperModel().isEmpty() ? TestModels::whisperModelPath() : realWhisperModel();
        // Either model is stored under the one file name, so the program offers it as Whisper
        // Small. QFile::copy does not overwrite, so each test needs a home folder that does not
        // hold this file yet.
        ASSERT_TRUE(QFile::copy(model, QDir(models).filePath("ggml-small.bin")));
    }

    // Starts the program with the copied model selected and the Import tab shown.
    void start() {
        ASSERT_TRUE(program.start());
        // The window may take a while to appear after the start, so this first press gets a much
        // longer limit.
        ASSERT_TRUE(program.press("Settings", 60000)) << "no Settings tab";
        ASSERT_TRUE(RunningProgram::until([&] {
            return AccessibleWindows::pressButtonWithin(pid(), "Whisper Small", "Select Model");
        })) << "the tiny model cannot be selected";
        // The button's change from "Select Model" to "Selected" shows that the program has taken
        // the choice; only then does the test move on to the Import tab.
        ASSERT_TRUE(RunningProgram::until(
            [&] { return AccessibleWindows::hasButtonWithin(pid(), "Whisper Small", "Selected"); }));
        ASSERT_TRUE(program.press("Import")) << "no Import tab";
    }

    qint64 pid() const { return program.pid(); }

    // "Choose File", the path typed into the dialog's name field, "Open". A press while the last run ends
    // goes to a disabled button and opens nothing, so it is repeated until the dialog is there.
    void choose(const QString& path) {
        ASSERT_TRUE(RunningProgram::until(
            [&] {
                // The path is typed only if the button could be pressed. If the name field does
                // not turn up within 5 seconds, the result is false and the press is repeated.
                return AccessibleWindows::pressButton(pid(), "Choose File") &&
                       program.setText("File name:", path, 5000);
            },
            60000))
            << "no file dialog";
        ASSERT_TRUE(program.press("Open"));
    }

    int rowCount() { return value("SELECT COUNT(*) FROM local_transcriptions").toInt(); }
    // Each call opens a new probe on the database file, so a waiting loop sees rows that the
    // program has written in the meantime.
    QString value(const QString& sql) { return SqlProbe(databasePath).value(sql); }
    // No message on screen reads as an empty string, so a test can wait for text to appear.
    QString shownMessage() { return AccessibleWindows::descriptionOf(pid(), "Message").value_or(QString()); }

    // Names the files left in the temporary folder of the recordings, which must be empty after an
    // import. A folder that does not exist gives an empty list too.
    QStringList leftovers() const {
        return QDir(QDir(DataFolder::path()).filePath("recordings/temp")).entryList(QDir::Files);
    }

    QString speech(const QString& name, const QString& text) {
        return TestSpeech::makeSpeechWav(text, work.filePath(name));
    }

    // Declared before program and therefore destroyed after it, so the audio files stay in place
    // for as long as the program object lives.
    QTemporaryDir work;
    RunningProgram program;
    const QString databasePath = QDir(DataFolder::path()).filePath("app.sqlite3");
};

} // namespace

TEST_F(ImportTab, WavMp3AndM4aFilesBecomeHistoryRowsWithTheirOggRecordings) {
    const QString wav = speech("talk.wav", "Please send the quarterly report to the whole team by Friday.");
    ASSERT_FALSE(wav.isEmpty());
    // The length of this WAV is the measure for all three imports. The lower limit rules out a
    // synthesis that produced next to nothing.
    const double spoken = probedSeconds(wav);
    ASSERT_GT(spoken, 1.0);
    // The blank in the name has to survive the file dialog, the converter and the stored path.
    const QString mp3 = work.filePath("talk mp3.mp3");
    const QString m4a = work.filePath("talk.m4a");
    ASSERT_TRUE(runProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", wav, "-c:a", "libmp3lame", mp3}, 60s)
                    .succeeded());
    ASSERT_TRUE(
        runProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", wav, "-c:a", "aac", m4a}, 60s).succeeded());
    // A failed ASSERT inside start leaves only start itself; this wrapper makes the test stop as
    // well. The same goes for choose.
    ASSERT_NO_FATAL_FAILURE(start());

    // The name is "import-", a UUID of 36 characters, a dash and the base name of the source,
    // which is captured: "talk mp3.mp3" must give "talk mp3".
    const QRegularExpression oggName("^import-[0-9a-fA-F-]{36}-(.+)\\.ogg$");
    for (const QString& file : {wav, mp3, m4a}) {
        SCOPED_TRACE(file.toStdString());
        // The rows of the earlier formats stay in the history, so each round waits for one more
        // than it found.
        const int before = rowCount();
        ASSERT_NO_FATAL_FAILURE(choose(file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowCount() == before + 1; }, 120000))
            << shownMessage().toStdString();
        // The newest row belongs to the file just imported. Its id is kept so that every column
        // below is read from that same row.
        const QString id = value("SELECT id FROM local_transcriptions ORDER BY created_at DESC LIMIT 1");
        const auto row = [&](const QString& column) {
            return value(QString("SELECT %1 FROM local_transcriptions WHERE id = '%2'").arg(column, id));
        };
        // Encoders pad the start and end a little; the stored duration is the recording's.
        EXPECT_NEAR(row("duration").toDouble(), spoken, 0.2);
        EXPECT_EQ(row("source"), "local");
        const QString stored = row("audio_file_url");
        // The column may hold a file URL or a plain path, and both are turned into a path before
        // the folder and name are compared.
        const QString recording = QUrl(stored).isLocalFile() ? QUrl(stored).toLocalFile() : stored;
        EXPECT_EQ(QFileInfo(recording).absolutePath(), QDir(DataFolder::path()).filePath("recordings"));
        const auto match = oggName.match(QFileInfo(recording).fileName());
        ASSERT_TRUE(match.hasMatch()) << recording.toStdString();
        EXPECT_EQ(match.captured(1), QFileInfo(file).completeBaseName());
        const ProgramResult stream = runProgram("ffprobe", {"-v", "error", "-select_streams", "a:0",
                                                            "-show_entries", "stream=codec_name,channels",
                                                            "-of", "default=noprint_wrappers=1", recording});
        ASSERT_TRUE(stream.succeeded()) << stream.errorOutput.toStdString();
        EXPECT_TRUE(stream.output.contains("codec_name=opus")) << stream.output.toStdString();
        EXPECT_TRUE(stream.output.contains("channels=1")) << stream.output.toStdString();
        // The row can appear before the temporary files are gone, so the folder is watched for a
        // while instead of being looked at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return leftovers().isEmpty(); }, 10000))
            << leftovers().join(", ").toStdString();
        if (!realWhisperModel().isEmpty()) {
            EXPECT_TRUE(row("text").contains("quarterly report", Qt::CaseInsensitive))
                << row("text").toStdString();
        }
    }
}

TEST_F(ImportTab, TwoVoicesWithIdentifySpeakersAreLabelledOnScreenAndInTheHistory) {
    QStringList turns;
    const std::vector<std::pair<QString, QString>> spoken{
        {"en-us+m3", "The quarterly report shows strong growth in every region. We expect the trend to "
                     "continue through next year."},
        {"en-us+f2", "That is great news. Could you tell me more about the numbers in the northern markets "
                     "and the plans for hiring?"},
        {"en-us+m3", "Certainly. The northern markets grew by twelve percent, and we plan to hire forty new "
                     "people there."}};
    for (const auto& [voice, text] : spoken) {
        // The list grows with each pass, so its size numbers the files turn0.wav to turn2.wav and
        // its order is the order of speaking.
        const QString part =
            TestSpeech::makeSpeechWav(text, work.filePath(QString("turn%1.wav").arg(turns.size())), voice);
        ASSERT_FALSE(part.isEmpty());
        turns << part;
    }
    const QString meeting = work.filePath("meeting.wav");
    // Given several inputs, sox joins them end to end in the order listed and takes the last name
    // as the output.
    ASSERT_TRUE(runProgram("sox", turns + QStringList{meeting}, 60s).succeeded());
    ASSERT_NO_FATAL_FAILURE(start());

    // The run begins as soon as a file has been chosen, so speakers must be switched on before
    // that.
    ASSERT_TRUE(program.press("Identify speakers"));
    ASSERT_NO_FATAL_FAILURE(choose(meeting));
    // The history is empty at the start of this test, so the single row is the result and the
    // query below needs no condition.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowCount() == 1; }, 120000)) << shownMessage().toStdString();
    const QString stored = value("SELECT text FROM local_transcriptions");
    // Only the labels are checked, not the words, so this holds for the tiny model too.
    EXPECT_TRUE(stored.startsWith("[0:00] Speaker 1:")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Speaker 2:")) << stored.toStdString();
    QString shown;
    // The screen may follow the stored row with a delay, so it is polled. The last text seen is
    // kept outside the lambda for the failure message.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = AccessibleWindows::textOf(pid(), "Transcript").value_or(QString());
            return shown.trimmed() == stored.trimmed();
        },
        10000))
        << shown.toStdString() << "\n"
        << AccessibleWindows::describe(pid()).join("\n").toStdString();
}

TEST_F(ImportTab, ATextFileNamedMp3IsRefusedWithTheConvertersErrorAndLeavesNothing) {
    // The name has an ordinary audio suffix, so the refusal has to come from the contents.
    const QString fake = work.filePath("notes.mp3");
    QFile text(fake);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are meeting notes, not a recording.\n");
    text.close();
    ASSERT_NO_FATAL_FAILURE(start());
    // Listed after the start, so files that the program itself may create on starting are not
    // blamed on the import.
    const QStringList recordingsBefore =
        QDir(QDir(DataFolder::path()).filePath("recordings")).entryList(QDir::Files);

    ASSERT_NO_FATAL_FAILURE(choose(fake));
    // The message marks the end of the attempt; before it, an empty history would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownMessage().isEmpty(); }, 60000));
    EXPECT_TRUE(shownMessage().startsWith("Failed to transcribe: Audio conversion failed: "))
        << shownMessage().toStdString();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(QDir(QDir(DataFolder::path()).filePath("recordings")).entryList(QDir::Files), recordingsBefore);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    // The user's own file must still be there after a failed import.
    EXPECT_TRUE(QFile::exists(fake));
}
