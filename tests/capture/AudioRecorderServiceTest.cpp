#include "CaptureFixture.h"

#include "capture/AudioRecorderService.h"
#include "capture/WavFileWriter.h"
#include "support/FakeAudioInput.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <deque>

namespace {

QByteArray pcm(qsizetype bytes, char value = 0x10) {
    return QByteArray(bytes, value);
}

struct WavSizes {
    quint32 riff = 0;
    quint32 data = 0;
    qint64 fileSize = 0;
};

WavSizes readSizes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44)
        return {0, 0, bytes.size()};
    return {qFromLittleEndian<quint32>(bytes.constData() + 4),
            qFromLittleEndian<quint32>(bytes.constData() + 40), bytes.size()};
}

class AudioRecorderServiceTest : public CaptureFixture {
protected:
    std::unique_ptr<AudioRecorderService> makeRecorder() {
        folder = dir.filePath("tmp");
        QDir().mkpath(folder);
        return std::make_unique<AudioRecorderService>(
            settings, AudioRecorderService::Environment{permissions, clock, log,
                                                        [this]() -> std::unique_ptr<AudioInput> {
                                                            const FakeAudioInput::Script script =
                                                                scripts.empty() ? FakeAudioInput::Script{}
                                                                                : scripts.front();
                                                            if (!scripts.empty())
                                                                scripts.pop_front();
                                                            auto input =
                                                                std::make_unique<FakeAudioInput>(script);
                                                            inputs.append(input.get());
                                                            return input;
                                                        },
                                                        [this] { return deviceId; }, folder, nullptr});
    }

    // Starts and lets every wait pass; the result as the caller sees it.
    std::optional<bool> start(AudioRecorderService& recorder, qint64 waitMs = 1000) {
        std::optional<bool> result;
        recorder.startRecording([&](bool ok) { result = ok; });
        clock.advance(waitMs);
        return result;
    }

    QStringList attemptLines() const { return log.lines.filter("Recording attempt"); }

    QString folder;
    std::deque<FakeAudioInput::Script> scripts;
    QList<FakeAudioInput*> inputs;
    QByteArray deviceId;
};

TEST_F(AudioRecorderServiceTest, RecordsWhatTheMicrophoneDeliversIncludingTheTailAfterTheStopRequest) {
    auto recorder = makeRecorder();
    ASSERT_EQ(start(*recorder), std::optional(true));
    ASSERT_TRUE(recorder->isRecording());
    FakeAudioInput* input = inputs.last();
    input->feed(pcm(3200));

    bool stopped = false;
    recorder->stopRecording([&] { stopped = true; });
    clock.advance(1000);
    input->feed(pcm(1600)); // the last word, spoken after the key was let go
    EXPECT_FALSE(stopped);
    clock.advance(250);

    EXPECT_TRUE(stopped);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(input->stopCount, 1);
    const auto file = recorder->recordedFileURL();
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, QDir(folder).filePath("recording.wav"));
    const WavSizes sizes = readSizes(*file);
    EXPECT_EQ(sizes.data, 4800u);
    EXPECT_EQ(sizes.riff, 36u + 4800u);
    EXPECT_EQ(sizes.fileSize, 44 + 4800);
    EXPECT_NEAR(recorder->recordingDuration(), 2.225, 0.001)
        << "from the start at 25 ms to the end of the tail";
}

TEST_F(AudioRecorderServiceTest, TheHeaderNeverClaimsMoreThanTheFileHoldsWhileRecording) {
    auto recorder = makeRecorder();
    ASSERT_EQ(start(*recorder), std::optional(true));
    for (int block = 1; block <= 3; ++block) {
        inputs.last()->feed(pcm(640));
        const WavSizes sizes = readSizes(recorder->tempFilePath());
        EXPECT_EQ(sizes.data, quint32(640 * block));
        EXPECT_EQ(sizes.fileSize, 44 + 640 * block);
    }
}

TEST_F(AudioRecorderServiceTest, AMicrophoneThatNeverOpensCostsThreeAttemptsAHundredMillisecondsApart) {
    scripts = {{true, false}, {true, false}, {true, false}};
    auto recorder = makeRecorder();
    std::optional<bool> result;
    QList<qint64> attemptTimes;
    recorder->startRecording([&](bool ok) { result = ok; });
    for (int i = 0; i < 100 && !result; ++i) {
        const qsizetype before = attemptLines().size();
        clock.advance(5);
        if (attemptLines().size() > before)
            attemptTimes.append(clock.monotonicMs());
    }

    EXPECT_EQ(result, std::optional(false));
    EXPECT_EQ(attemptLines(), (QStringList{"[startBatchRecordingWithRetry()] Recording attempt 1 of 3",
                                           "[startBatchRecordingWithRetry()] Recording attempt 2 of 3",
                                           "[startBatchRecordingWithRetry()] Recording attempt 3 of 3"}));
    EXPECT_EQ(attemptTimes, (QList<qint64>{25, 125, 225}));
    EXPECT_EQ(recorder->recordingError(), AudioRecorderError::recordingFailed);
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(AudioRecorderServiceTest, WithoutAnyMicrophoneNothingIsOpenedAndTheSetupFails) {
    devices.devices.clear();
    auto recorder = makeRecorder();
    EXPECT_EQ(start(*recorder), std::optional(false));
    EXPECT_EQ(recorder->recordingError(), AudioRecorderError::setupFailed);
    EXPECT_TRUE(inputs.isEmpty());
    EXPECT_FALSE(QFile::exists(recorder->tempFilePath()));
}

TEST_F(AudioRecorderServiceTest, ASecondStartWhileRecordingChangesNothing) {
    auto recorder = makeRecorder();
    ASSERT_EQ(start(*recorder), std::optional(true));
    inputs.last()->feed(pcm(1000));
    EXPECT_EQ(start(*recorder, 0), std::optional(true));
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_EQ(recorder->restartAttempts(), 1);
    EXPECT_EQ(readSizes(recorder->tempFilePath()).data, 1000u);
}

TEST_F(AudioRecorderServiceTest, OverlappingStopRequestsStopTheInputOnce) {
    auto recorder = makeRecorder();
    ASSERT_EQ(start(*recorder), std::optional(true));
    int done = 0;
    recorder->stopRecording([&] { ++done; });
    recorder->stopRecording([&] { ++done; });
    EXPECT_EQ(done, 1); // the second returns at once
    clock.advance(1250);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(inputs.last()->stopCount, 1);
    EXPECT_EQ(log.lines.count("[stopRecording()] Stopping recording"), 2);
}

TEST_F(AudioRecorderServiceTest, AFileNeedsFiveHundredBytesToBeHandedOn) {
    struct Case {
        qsizetype pcmBytes;
        bool handedOn;
    };
    for (const Case c : {Case{455, false}, Case{456, true}}) { // 44 + 455 = 499 bytes, 44 + 456 = 500
        auto recorder = makeRecorder();
        ASSERT_EQ(start(*recorder), std::optional(true));
        inputs.last()->feed(pcm(c.pcmBytes));
        recorder->stopRecording();
        clock.advance(1250);
        EXPECT_EQ(recorder->recordedFileURL().has_value(), c.handedOn) << c.pcmBytes;
    }
    auto recorder = makeRecorder();
    QFile::remove(recorder->tempFilePath());
    EXPECT_EQ(recorder->recordedFileURL(), std::optional(recorder->tempFilePath()))
        << "a missing file is handed on";
}

TEST_F(AudioRecorderServiceTest, MakingTheRecorderRemovesStaleRecordingsButNotOtherFiles) {
    const QString tmp = dir.filePath("tmp");
    QDir().mkpath(tmp);
    for (const char* name : {"recording.wav", "recording.old", "prewarm_1234.wav", "notes.txt"}) {
        QFile file(QDir(tmp).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto recorder = makeRecorder();
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files), (QStringList{"notes.txt", "prewarm_1234.wav"}));
}

TEST_F(AudioRecorderServiceTest, AnInputThatFailsInItsFirstMomentsIsStartedAgain) {
    auto recorder = makeRecorder();
    ASSERT_EQ(start(*recorder, 125), std::optional(true));
    clock.advance(100); // 0.1 s into the recording
    inputs.last()->fail();
    EXPECT_FALSE(recorder->isRecording());
    clock.advance(200);
    EXPECT_EQ(inputs.size(), 2);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->restartAttempts(), 2);
}

TEST_F(AudioRecorderServiceTest, AnInputThatFailsLaterEndsTheRecordingWithAnError) {
    auto recorder = makeRecorder();
    ASSERT_EQ(start(*recorder, 125), std::optional(true));
    clock.advance(500);
    inputs.last()->fail();
    clock.advance(1000);
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->recordingError(), AudioRecorderError::recordingFailed);
    EXPECT_EQ(AudioRecorderErrors::message(*recorder->recordingError()), "Failed to record audio.");
}

TEST_F(AudioRecorderServiceTest, TheHealthCheckRestartsAnInputThatStalledRightAfterItsStart) {
    auto recorder = makeRecorder();
    ASSERT_EQ(start(*recorder, 125), std::optional(true));
    inputs.last()->stall(); // stops delivering without saying so
    clock.advance(300);
    EXPECT_EQ(inputs.size(), 2);
    EXPECT_TRUE(recorder->isRecording());
}

TEST_F(AudioRecorderServiceTest, AStallAfterHalfASecondOrAfterTheStopRequestIsNotRestarted) {
    auto recorder = makeRecorder();
    ASSERT_EQ(start(*recorder, 125), std::optional(true));
    clock.advance(900);
    inputs.last()->stall();
    clock.advance(1000);
    EXPECT_EQ(inputs.size(), 1);

    auto second = makeRecorder();
    inputs.clear();
    ASSERT_EQ(start(*second, 125), std::optional(true));
    second->stopRecording();
    inputs.last()->stall();
    clock.advance(1000);
    EXPECT_EQ(inputs.size(), 1);
}

TEST_F(AudioRecorderServiceTest, PreWarmingOpensTheInputAfterFiveSecondsAndTheFirstRecordingUsesIt) {
    deviceId = "alsa_input.usb-Blue_Yeti-00.analog-stereo";
    auto recorder = makeRecorder();
    clock.advance(4999);
    EXPECT_TRUE(inputs.isEmpty());
    clock.advance(1);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first()->preparedDevice, deviceId);
    EXPECT_TRUE(recorder->isPreWarmingComplete());

    ASSERT_EQ(start(*recorder), std::optional(true));
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first()->startedDevices, QList<QByteArray>{deviceId});

    recorder->handleSystemWake();
    EXPECT_FALSE(recorder->isPreWarmingComplete());
    recorder->stopRecording();
    clock.advance(5000);
    EXPECT_EQ(inputs.size(), 2);
    EXPECT_TRUE(recorder->isPreWarmingComplete());
}

TEST_F(AudioRecorderServiceTest, NothingIsPreWarmedWithoutAMicrophone) {
    devices.devices.clear();
    auto recorder = makeRecorder();
    clock.advance(6000);
    EXPECT_TRUE(inputs.isEmpty());
    EXPECT_FALSE(recorder->isPreWarmingComplete());
}

} // namespace
