// Speech played into the desktop session's sink is what the default microphone hears; the recorder keeps
// it in a valid WAV file.
#include "app/AppServices.h"
#include "capture/AudioRecorderService.h"
#include "capture/PermissionService.h"
#include "platform/AudioInput.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "support/DesktopHelpers.h"
#include "support/RecordingLoggingService.h"
#include "support/TestSpeech.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <iostream>

using namespace std::chrono_literals;

TEST(Recorder, SpeechPlayedIntoTheMicrophoneEndsUpInAValidWavWithItsEnergy) {
    AppServices services{AppServices::Layer::capture};
    QTemporaryDir dir;
    const QString speech = TestSpeech::makeSpeechWav("Hello, this sentence goes into the microphone.",
                                                     dir.filePath("speech.wav"));
    ASSERT_FALSE(speech.isEmpty());
    UserDefaults defaults(dir.filePath("corvellan.conf"));
    SettingsManager settings(defaults);
    RecordingLoggingService log;
    AudioRecorderService recorder(settings, {services.permissions(),
                                             Clock::system(),
                                             log,
                                             [] { return AudioInput::create(); },
                                             {},
                                             dir.path(),
                                             nullptr,
                                             {}});

    // The signal carries a running total in bytes. The wait before the playback needs 6400 of
    // them, a fifth of a second at 16 kHz with two bytes a sample, so the first tenth of a second
    // checked at the end is sure to lie before the speech.
    qint64 written = 0;
    QObject::connect(&recorder, &AudioRecorderService::audioWritten, [&](qint64 total) { written = total; });
    std::optional<bool> started;
    QElapsedTimer sinceStart;
    sinceStart.start();
    // A value of -1 means that no audio has come yet, so only the first signal sets the time. The
    // timer starts before the request and thus includes the opening of the microphone. The result
    // is printed, not checked.
    qint64 firstAudioMs = -1;
    QObject::connect(&recorder, &AudioRecorderService::audioWritten, [&] {
        if (firstAudioMs < 0)
            firstAudioMs = sinceStart.elapsed();
    });
    recorder.startRecording([&](bool ok) { started = ok; });
    // The optional tells an answer that has not come from a refusal, which the next check reports
    // with the recorder's error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 5000));
    ASSERT_TRUE(*started) << (recorder.recordingError()
                                  ? AudioRecorderErrors::message(*recorder.recordingError())
                                  : QString())
                                 .toStdString();
    // A moment of room tone reaches the file before the speech starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written >= 16000 * 2 / 5; }, 5000));
    std::cout << "first audio " << firstAudioMs << " ms after the start request\n";

    const ProgramResult played =
        runProgram("paplay", {"--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK"), speech}, 30s);
    ASSERT_TRUE(played.succeeded()) << played.errorOutput.toStdString();
    bool stopped = false;
    recorder.stopRecording([&] { stopped = true; });
    // The sizes in the header can be final only when writing has ended, so the file is not opened
    // before the stop callback has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 5000));

    const auto file = recorder.recordedFileURL();
    ASSERT_TRUE(file);
    QFile wav(*file);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    // The header takes 44 bytes, so this also guards the reads at offsets 4 and 40 below.
    ASSERT_GT(bytes.size(), 44);
    EXPECT_EQ(bytes.left(4), "RIFF");
    // The first size leaves out the 8 bytes up to and including itself, the second the whole
    // header. A file of 32044 bytes has to say 32036 and 32000.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size() - 8));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(bytes.size() - 44));
    const std::vector<float> samples = TestSpeech::readSamples(*file); // also checks 16 kHz mono 16-bit
    // The recording began before the playback and ended after it, so it has to be longer than the
    // speech file.
    const std::vector<float> original = TestSpeech::readSamples(speech);
    // The whole sentence and the tail are in it.
    EXPECT_GT(samples.size(), original.size());
    EXPECT_GT(rms(bytes.mid(44)), 300.0) << "no speech energy reached the file";
    // The first 3200 bytes after the header are a tenth of a second of room tone. Without this
    // check, steady noise could pass for speech energy in the check above.
    EXPECT_LT(rms(bytes.mid(44, 16000 * 2 / 10)), 50.0) << "the room tone before the speech is silent";
}
