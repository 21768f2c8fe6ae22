/*
 * Drives AudioRecorderService on a clock that moves when a test advances it, with fake microphones
 * in place of real ones. A test starts the recorder, feeds, stalls or fails the input, advances
 * the time, and then checks the WAV file, the error, the log and the number of inputs opened. The
 * second fixture sends synthesized speech and noise through the same recorder and measures what
 * gain, noise suppression and voice detection do to the samples. Nothing happens between two
 * advances except what a call does at once, so the order of feeding and advancing is part of each
 * case.
 */
#include "CaptureFixture.h"

#include "capture/AudioRecorderService.h"
#include "capture/WavFileWriter.h"
#include "settings/LocalSettingsModel.h"
#include "support/FakeAudioInput.h"
#include "support/TestSpeech.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

// The size is in bytes. At 16000 mono samples of two bytes a second, 3200 bytes are 100 ms.
QByteArray pcm(qsizetype bytes, char value = 0x10) {
    return QByteArray(bytes, value);
}

// What the header claims beside what the disk holds. The tests compare the two.
struct WavSizes {
    quint32 riff = 0;
    quint32 data = 0;
    qint64 fileSize = 0;
};

// The RIFF size stands at byte 4 and the data size at byte 40 of the 44-byte header, both
// little-endian. A file that cannot be opened gives zeros, and one too short for a header gives
// just its length.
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

// The recorder's callbacks capture this fixture, so a recorder must not outlive it. Tests hold
// theirs in local variables, which are gone before the fixture is.
class AudioRecorderServiceTest : public CaptureFixture {
protected:
    // The device id and the processing settings are handed over as functions, so a test may change
    // the members after this call and the recorder gets the new values the next time it asks.
    // Calling it again gives another recorder on the same folder, clock and log.
    std::unique_ptr<AudioRecorderService> makeRecorder() {
        folder = dir.filePath("tmp");
        QDir().mkpath(folder);
        return std::make_unique<AudioRecorderService>(
            settings, AudioRecorderService::Environment{
                          permissions, clock, log,
                          [this]() -> std::unique_ptr<AudioInput> {
                              // Scripts are used up in order, one for each input opened. Once none
                              // are left, inputs behave by the default script.
                              const FakeAudioInput::Script script =
                                  scripts.empty() ? FakeAudioInput::Script{} : scripts.front();
                              if (!scripts.empty())
                                  scripts.pop_front();
                              // Ownership goes to the recorder, and the list keeps a plain pointer
                              // for the test. The pointer is valid as long as the recorder keeps
                              // that input.
                              auto input = std::make_unique<FakeAudioInput>(script);
                              inputs.append(input.get());
                              return input;
                          },
                          [this] { return deviceId; }, folder, nullptr, [this] { return processing; }});
    }

    // Starts and lets every wait pass; the result as the caller sees it.
    std::optional<bool> start(AudioRecorderService& recorder, qint64 waitMs = 1000) {
        // Stays empty if the callback has not run within the wait, which sets "no answer yet"
        // apart from a refusal. The default of 1000 ms covers all three attempts, the last of
        // which comes at 225 ms.
        std::optional<bool> result;
        recorder.startRecording([&](bool ok) { result = ok; });
        clock.advance(waitMs);
        return result;
    }

    QStringList attemptLines() const { return log.lines.filter("Recording attempt"); }

    QString folder;
    std::deque<FakeAudioInput::Script> scripts;
    // Not owned, in the order of opening. The size tells how many inputs were opened, which is how
    // tests see a restart or its absence.
    QList<FakeAudioInput*> inputs;
    QByteArray deviceId;
    AudioProcessing processing;
};

// The clock stands at 1000 ms when the stop is requested. The second block arrives at 2000 ms,
// still inside the tail, and the recording ends at 2250 ms. That makes 3200 + 1600 = 4800 bytes of
// data, and 2250 - 25 = 2225 ms of duration.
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
    // The RIFF size leaves out its own eight bytes: 44 + 4800 - 8 = 36 + 4800.
    EXPECT_EQ(sizes.riff, 36u + 4800u);
    EXPECT_EQ(sizes.fileSize, 44 + 4800);
    EXPECT_NEAR(recorder->recordingDuration(), 2.225, 0.001)
        << "from the start at 25 ms to the end of the tail";
}

// The file is read after each block without stopping. After the second it has to hold 1280 bytes
// of data and 1324 in all, so a recording cut short at that point still plays.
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
    // Steps of 5 ms place each attempt to within 5 ms. The limit of 100 steps ends the loop after
    // 500 ms if no result arrives.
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

// The list is emptied before the recorder is made. The error is setupFailed here, while a
// microphone that exists but does not open gives recordingFailed.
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
    // With a wait of 0 the clock does not move, so the second start has to answer true at once.
    // The 1000 bytes already written show that the file was not begun anew.
    EXPECT_EQ(start(*recorder, 0), std::optional(true));
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_EQ(recorder->restartAttempts(), 1);
    EXPECT_EQ(readSizes(recorder->tempFilePath()).data, 1000u);
}

// The second request finds a stop under way and calls back immediately, without waiting for the
// tail. The first calls back after 1250 ms, when the input is really stopped. Both are logged.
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

// The limit counts the whole file, header included, and 500 itself is enough.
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
    // Makes sure there is no file. The size limit applies to a file that exists, so the path is
    // still returned here.
    QFile::remove(recorder->tempFilePath());
    EXPECT_EQ(recorder->recordedFileURL(), std::optional(recorder->tempFilePath()))
        << "a missing file is handed on";
}

TEST_F(AudioRecorderServiceTest, MakingTheRecorderRemovesStaleRecordingsButNotOtherFiles) {
    // The files have to exist before the recorder is made, because its construction does the
    // cleaning. Both "recording." names go, and "prewarm_1234.wav" stays although it is a WAV file
    // too.
    const QString tmp = dir.filePath("tmp");
    QDir().mkpath(tmp);
    for (const char* name : {"recording.wav", "recording.old", "prewarm_1234.wav", "notes.txt"}) {
        QFile file(QDir(tmp).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto recorder = makeRecorder();
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files), (QStringList{"notes.txt", "prewarm_1234.wav"}));
}

// The failure comes at 225 ms on the clock. The recorder leaves the recording state at once and
// has a second input running within the next 200 ms.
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
    // Now the failure comes at 625 ms, too late for a restart. The 1000 ms after it give an
    // unwanted second input time to show up.
    clock.advance(500);
    inputs.last()->fail();
    clock.advance(1000);
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->recordingError(), AudioRecorderError::recordingFailed);
    EXPECT_EQ(AudioRecorderErrors::message(*recorder->recordingError()), "Failed to record audio.");
}

// A stalled input reports nothing, so the recorder can notice it just by checking as time passes.
// It has to do so and open another within 300 ms.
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
    // Starts the count afresh. The first recorder is still alive with its stalled input, so the
    // final count of 1 also shows that it has opened nothing more.
    inputs.clear();
    ASSERT_EQ(start(*second, 125), std::optional(true));
    second->stopRecording();
    inputs.last()->stall();
    // Less than the tail of 1250 ms, so the stop is still pending and a restart would still be
    // possible if the request were ignored.
    clock.advance(1000);
    EXPECT_EQ(inputs.size(), 1);
}

// At 4999 ms nothing is open, at 5000 ms the input is prepared for the configured device. The
// recording then starts that same input, so the count stays at one. After a system wake the
// prepared state no longer holds, and a second input is prepared once the recording has ended.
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
    // A second more than pre-warming takes when there is a microphone.
    clock.advance(6000);
    EXPECT_TRUE(inputs.isEmpty());
    EXPECT_FALSE(recorder->isPreWarmingComplete());
}

// The audio settings acting on the sound, measured on spoken English and pink noise made with espeak-ng
// and sox, recorded through the recorder as the microphone would deliver them.
class RecordingProcessing : public AudioRecorderServiceTest {
protected:
    static constexpr qsizetype frame = 320; // samples in 20 ms

    // Clean speech at its natural level, as 16-bit samples.
    QByteArray speech() {
        // The speech is synthesized afresh into the test's own folder. The samples come back as
        // floats where 1.0 is full scale, and are scaled by 32768 to 16 bits.
        const QString wav = TestSpeech::makeSpeechWav(
            "The quarterly report is due on Friday, please send me your figures before noon.",
            dir.filePath("speech.wav"));
        const std::vector<float> samples = TestSpeech::readSamples(wav);
        QByteArray pcm(qsizetype(samples.size()) * 2, '\0');
        auto* out = reinterpret_cast<qint16*>(pcm.data());
        for (std::size_t i = 0; i < samples.size(); ++i)
            out[i] = qint16(std::lround(samples[i] * 32768.0f));
        return pcm;
    }
    // The noise is asked for by duration, and cutting it to two bytes per sample keeps it from
    // being longer than requested.
    QByteArray noise(qsizetype samples, double rmsDbfs) {
        return TestSpeech::makePinkNoise(double(samples) / 16000.0, rmsDbfs, dir.filePath("noise.raw"))
            .left(samples * 2);
    }

    // The data the recorder writes for this microphone signal, delivered in blocks of 1000 samples (not a
    // whole number of 20 ms frames).
    QByteArray record(const QByteArray& pcm) {
        // A new recorder for each signal, so no filter or detector state carries over from an
        // earlier one. The settings in the fixture have to be set before the call.
        auto recorder = makeRecorder();
        EXPECT_EQ(start(*recorder), std::optional(true));
        // The last block may be shorter, because mid stops at the end of the data.
        for (qsizetype at = 0; at < pcm.size(); at += 2000)
            inputs.last()->feed(pcm.mid(at, 2000));
        recorder->stopRecording();
        // The file is complete once the tail has passed, so it has to be read after this.
        clock.advance(AudioRecorderService::tailMs);
        // Copied into the fixture because the recorder is destroyed on return.
        heardSpeech = recorder->heardSpeech();
        QFile file(recorder->tempFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The header must state exactly the length of the data behind it, also when processing has
        // removed some. What is returned is the data alone.
        EXPECT_EQ(bytes.left(WavFileWriter::headerSize),
                  WavFileWriter::header(quint32(bytes.size() - WavFileWriter::headerSize)));
        return bytes.mid(WavFileWriter::headerSize);
    }

    // Points into the array it is given, so the array has to stay alive and unchanged while the
    // pointer is used.
    static const qint16* at(const QByteArray& pcm) {
        return reinterpret_cast<const qint16*>(pcm.constData());
    }
    static qsizetype count(const QByteArray& pcm) { return pcm.size() / 2; }
    // The mean of the squared samples from one index up to but not including the other. An empty
    // range gives 0 instead of a division by zero.
    static double power(const QByteArray& pcm, qsizetype from, qsizetype to) {
        double sum = 0;
        for (qsizetype i = from; i < to; ++i)
            sum += double(at(pcm)[i]) * at(pcm)[i];
        return to > from ? sum / double(to - from) : 0.0;
    }
    // Adds in int and clamps to 16 bits, so loud sums clip instead of wrapping round. The result
    // has the length of the first signal. Calling data() on the copy detaches it, so the first
    // argument is not changed.
    static QByteArray mix(const QByteArray& a, const QByteArray& b) {
        QByteArray out = a;
        auto* samples = reinterpret_cast<qint16*>(out.data());
        for (qsizetype i = 0; i < std::min(count(a), count(b)); ++i)
            samples[i] = qint16(std::clamp(int(samples[i]) + at(b)[i], -32768, 32767));
        return out;
    }
    static QByteArray scaled(const QByteArray& pcm, double factor) {
        QByteArray out = pcm;
        auto* samples = reinterpret_cast<qint16*>(out.data());
        for (qsizetype i = 0; i < count(out); ++i)
            samples[i] = qint16(std::lround(samples[i] * factor));
        return out;
    }
    // The sample count is rounded down before it is doubled, so the size is an even number of
    // bytes.
    static QByteArray zeros(double seconds) { return QByteArray(qsizetype(seconds * 16000) * 2, '\0'); }

    // Taken over from the recorder by the last call of record().
    bool heardSpeech = true;
};

TEST_F(RecordingProcessing, EverySwitchOffWritesTheMicrophoneSamplesBitForBit) {
    const QByteArray input = mix(zeros(0.5) + speech(), noise(count(zeros(0.5) + speech()), -40));
    // Sensitivity and strength are set although their switches are off, to show that the values
    // alone change nothing.
    processing = AudioProcessing{.vadEnabled = false,
                                 .vadSensitivity = 0.9f,
                                 .noiseSuppressionEnabled = false,
                                 .noiseSuppressionStrength = 0.8f,
                                 .inputGain = 0.0f,
                                 .useMono = true};
    EXPECT_TRUE(record(input) == input);
    // Without voice detection a recording counts as holding speech.
    EXPECT_TRUE(heardSpeech);
}

TEST_F(RecordingProcessing, SixDecibelsOfInputGainDoubleTheAmplitude) {
    // A quarter of the level leaves headroom: doubled samples reach at most half of full scale, so
    // clipping cannot lower the ratio.
    const QByteArray input = scaled(speech(), 0.25);
    processing.inputGain = 6.0f;
    const QByteArray output = record(input);
    ASSERT_EQ(output.size(), input.size());
    double in = 0, out = 0;
    for (qsizetype i = 0; i < count(input); ++i) {
        in += std::abs(at(input)[i]);
        out += std::abs(at(output)[i]);
    }
    // 6 dB is a factor of 10^(6/20) = 1.995, which lies within the tolerance around 2.
    EXPECT_NEAR(out / in, 2.0, 0.02);
}

// The frames are sorted into speech and noise on the clean signal, where the two are easy to tell
// apart. The same frame numbers are then used to measure the noisy input and the output, so both
// are compared over the same moments.
TEST_F(RecordingProcessing, MediumNoiseSuppressionRaisesTheSignalToNoiseRatioBySixDecibels) {
    // One second of noise alone first, as a microphone hears the room before the first word.
    const QByteArray clean = zeros(1.0) + speech() + zeros(0.5);
    const qsizetype frames = count(clean) / frame;
    const auto frameCount = std::size_t(frames);
    std::vector<double> cleanPower(frameCount);
    double loudest = 0;
    for (qsizetype f = 0; f < frames; ++f)
        loudest = std::max(loudest, cleanPower[std::size_t(f)] = power(clean, f * frame, (f + 1) * frame));
    // Speech frames are those within 20 dB of the loudest; noise frames lie 100 ms away from any of them.
    std::vector<bool> speaking(frameCount), quiet(frameCount);
    // Powers are squared amplitudes, so 20 dB is a factor of 100, and the 40 dB asked of quiet
    // frames below is a factor of 10000.
    for (qsizetype f = 0; f < frames; ++f)
        speaking[std::size_t(f)] = cleanPower[std::size_t(f)] > loudest / 100;
    // Frame 25 begins at 500 ms, so the first half second is not measured as noise.
    for (qsizetype f = 25; f < frames; ++f) {
        bool near = false;
        // Looks five frames of 20 ms to each side, which is the 100 ms, cut off at both ends of
        // the recording.
        for (qsizetype g = std::max<qsizetype>(0, f - 5); g < std::min(frames, f + 6); ++g)
            near = near || speaking[std::size_t(g)];
        quiet[std::size_t(f)] = !near && cleanPower[std::size_t(f)] < loudest / 10000;
    }
    // Gives the mean power of speech and noise. The lower bounds of one frame and 1e-9 avoid a
    // division by zero and the logarithm of zero. Frames that are neither speaking nor quiet are
    // left out.
    const auto levels = [&](const QByteArray& pcm) {
        double speech = 0, noise = 0;
        int speechFrames = 0, noiseFrames = 0;
        for (qsizetype f = 0; f < frames; ++f) {
            const double p = power(pcm, f * frame, (f + 1) * frame);
            if (speaking[std::size_t(f)]) {
                speech += p;
                ++speechFrames;
            } else if (quiet[std::size_t(f)]) {
                noise += p;
                ++noiseFrames;
            }
        }
        noise /= std::max(noiseFrames, 1);
        // The speech frames hold speech and noise; the noise frames give the noise's share.
        return std::pair{std::max(speech / std::max(speechFrames, 1) - noise, 1e-9), noise};
    };
    const auto [speechPower, silentPower] = levels(clean);
    ASSERT_GT(speechPower, 0);
    // On the clean signal the quiet frames have to lie 40 dB below the speech, or the sorting
    // would be no good for measuring noise.
    ASSERT_LT(silentPower, speechPower / 1e4);
    // Speech power relative to full scale, less 10 dB: speech at -25 dBFS gets noise at -35 dBFS.
    // The input ratio is then checked to be near 10 dB before anything is processed.
    const double noiseDbfs = 10 * std::log10(speechPower / (32768.0 * 32768.0)) - 10.0;
    const QByteArray noisy = mix(clean, noise(count(clean), noiseDbfs));
    const auto [inSpeech, inNoise] = levels(noisy);
    const double snrIn = 10 * std::log10(inSpeech / inNoise);
    EXPECT_NEAR(snrIn, 10.0, 1.5);

    processing.noiseSuppressionEnabled = true;
    processing.noiseSuppressionStrength = LocalSettingsModel::strengthLevel("medium");
    const QByteArray output = record(noisy);
    // A different length would shift the frames against the masks made from the clean signal.
    ASSERT_EQ(output.size(), noisy.size());
    const auto [outSpeech, outNoise] = levels(output);
    const double snrOut = 10 * std::log10(outSpeech / outNoise);
    EXPECT_GE(snrOut - snrIn, 6.0) << "in " << snrIn << " dB, out " << snrOut << " dB";
    // The speech itself stays: suppression that silences everything raises no ratio worth having.
    EXPECT_GT(outSpeech, inSpeech / 2) << "speech lost " << 10 * std::log10(inSpeech / outSpeech) << " dB";
}

TEST_F(RecordingProcessing, VoiceDetectionTrimsLongSilenceAroundTheSpeechToTheMargin) {
    const QByteArray spoken = speech();
    qsizetype first = -1, last = -1;
    // Finds the first and last sample above 300, about -41 dBFS, as the edges of the audible
    // speech.
    for (qsizetype i = 0; i < count(spoken); ++i)
        if (std::abs(at(spoken)[i]) > 300) {
            last = i;
            if (first < 0)
                first = i;
        }
    ASSERT_GT(last, first);
    const double speechSeconds = double(last - first) / 16000.0;
    processing.vadEnabled = true;
    processing.vadSensitivity = 0.5f;
    // The value -200 stands for digital silence, because noise is added just for levels above
    // -100.
    for (const double roomDbfs : {-200.0, -60.0}) {
        QByteArray input = zeros(3.0) + spoken + zeros(3.0);
        if (roomDbfs > -100)
            input = mix(input, noise(count(input), roomDbfs));
        const QByteArray output = record(input);
        EXPECT_TRUE(heardSpeech) << roomDbfs;
        // Only trimmed: what is left is one unchanged stretch of the input around the speech.
        const qsizetype offset = input.indexOf(output);
        ASSERT_GE(offset, 0) << roomDbfs;
        // The speech begins three seconds plus its own lead-in after the start. The kept stretch
        // must begin no later than that, and end no earlier than its last loud sample.
        EXPECT_LE(offset / 2, 3 * 16000 + first) << roomDbfs;
        EXPECT_GE((offset + output.size()) / 2, 3 * 16000 + last) << roomDbfs;
        const double margin = RecordingProcessor::marginMs / 1000.0;
        // One margin on each side is kept, with a quarter of a second of tolerance for where the
        // detector places the edges.
        EXPECT_NEAR(double(count(output)) / 16000.0, speechSeconds + 2 * margin, 0.25) << roomDbfs;
    }
}

TEST_F(RecordingProcessing, VoiceDetectionHearsNoSpeechInARecordingOfSilenceOrRoomNoise) {
    processing.vadEnabled = true;
    // The highest sensitivity is tried as well, since it is the likeliest to take room noise for a
    // voice.
    for (const float sensitivity : {0.5f, 1.0f}) {
        processing.vadSensitivity = sensitivity;
        EXPECT_TRUE(record(zeros(3.0)).isEmpty());
        EXPECT_FALSE(heardSpeech);
        // The returned data is not checked for noise, just the verdict. Digital silence, in
        // contrast, has to leave an empty recording.
        record(noise(3 * 16000, -60));
        EXPECT_FALSE(heardSpeech) << sensitivity;
    }
    processing.vadEnabled = false;
    // With detection off, the same silence is kept at full length and counts as heard.
    EXPECT_EQ(record(zeros(1.0)).size(), zeros(1.0).size());
    EXPECT_TRUE(heardSpeech);
}

} // namespace
