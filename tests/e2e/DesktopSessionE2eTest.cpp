// The desktop session that every end-to-end test relies on: real keys reach another process's window,
// what is played into the test sink is what the default microphone hears, and the keyring is unlocked.
#include "support/DesktopHelpers.h"
#include "support/TextTarget.h"
#include "support/WavBuilder.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(DesktopSession, KeysTypedWithXdotoolReachTheFocusedWindowOfAnotherProcess) {
    TextTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus());

    const ProgramResult typed = runProgram("xdotool", {"type", "--delay", "20", "hello"});
    ASSERT_TRUE(typed.succeeded()) << typed.errorOutput.toStdString();

    EXPECT_TRUE(target.waitForText("hello")) << target.text().toStdString();
}

TEST(DesktopSession, WhatIsPlayedIntoTheTestSinkIsRecordedFromTheDefaultMicrophone) {
    const QAudioDevice microphone = QMediaDevices::defaultAudioInput();
    ASSERT_EQ(microphone.id(), QByteArray("mic"));
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    ASSERT_TRUE(microphone.isFormatSupported(format));

    QAudioSource source(microphone, format);
    QIODevice* input = source.start();
    ASSERT_NE(input, nullptr);
    QByteArray recorded;
    QObject::connect(input, &QIODevice::readyRead, [&] { recorded += input->readAll(); });
    const qsizetype bytesPerSecond = 16000 * 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorded.size() >= bytesPerSecond / 4; }, 10000));
    const qsizetype toneStart = recorded.size();

    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.wav");
    ASSERT_TRUE(WavBuilder().tone(1.0, 440.0, 0.5).writeTo(tone));
    const ProgramResult played =
        runProgram("paplay", {"--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK"), tone}, 20s);
    ASSERT_TRUE(played.succeeded()) << played.errorOutput.toStdString();
    // paplay returns once the sink has played everything; give the recording stream time to catch up.
    const qsizetype playedEnd = recorded.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorded.size() >= playedEnd + bytesPerSecond / 2; }, 10000));
    source.stop();

    // Silence before, a tone of RMS ~11600 after (diluted a little by the trailing silence).
    EXPECT_LT(rms(recorded.left(toneStart)), 50.0);
    EXPECT_GT(rms(recorded.mid(toneStart)), 3000.0);
}

TEST(DesktopSession, KeyringStoresAndReturnsASecretWithoutAPrompt) {
    const QByteArray secret = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const QStringList attributes{"service", "corvellan-e2e", "account", "desktop-session"};

    const ProgramResult stored =
        runProgram("secret-tool", QStringList{"store", "--label=Corvellan e2e"} + attributes, 15s, secret);
    ASSERT_TRUE(stored.succeeded()) << stored.errorOutput.toStdString();
    const ProgramResult found = runProgram("secret-tool", QStringList{"lookup"} + attributes, 15s);
    ASSERT_TRUE(found.succeeded()) << found.errorOutput.toStdString();

    EXPECT_EQ(found.output, secret);
}
