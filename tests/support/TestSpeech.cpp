/*
 * Makes audio for speech tests by running espeak-ng and sox, and reads WAV files back as floats.
 * Both makers go through run(), which feeds one program its input, waits for it and records a test
 * failure when it cannot start, times out or fails. makeSpeechWav() chains the two programs
 * through an intermediate file and produces the format readSamples() accepts. makePinkNoise() has
 * sox write raw samples and then corrects their level itself.
 */
#include "support/TestSpeech.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Applies to the start and to the finish separately.
constexpr int timeoutMs = 60'000;

bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        ADD_FAILURE() << "[TestSpeech] cannot start " << qPrintable(program)
                      << " (scripts/bootstrap installs it)";
        return false;
    }
    process.write(input);
    // Signals end of input; without it espeak-ng would go on waiting for more text.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Reaps the killed child, so the QProcess is not destroyed while it still runs.
        process.waitForFinished();
        ADD_FAILURE() << "[TestSpeech] " << qPrintable(program) << " timed out";
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "[TestSpeech] " << qPrintable(program)
                      << " failed: " << process.readAllStandardError().constData();
        return false;
    }
    return true;
}

} // namespace

QString TestSpeech::makeSpeechWav(const QString& text, const QString& outPath, const QString& voice) {
    // espeak-ng speaks at 22.05 kHz; sox resamples without dither so the same text gives the same samples.
    const QString spoken = outPath + QStringLiteral(".espeak.wav");
    // The && keeps sox from running after espeak-ng has failed. The text goes through standard
    // input, so a leading dash is not taken for an option.
    const bool ok =
        run(QStringLiteral("espeak-ng"),
            (voice.isEmpty() ? QStringList() : QStringList{QStringLiteral("-v"), voice}) +
                QStringList{QStringLiteral("--stdin"), QStringLiteral("-w"), spoken},
            text.toUtf8()) &&
        run(QStringLiteral("sox"),
            {QStringLiteral("-D"), spoken, QStringLiteral("-r"), QStringLiteral("16000"),
             QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
             QStringLiteral("-e"), QStringLiteral("signed-integer"), outPath});
    QFile::remove(spoken);
    return ok ? outPath : QString();
}

QByteArray TestSpeech::makePinkNoise(double seconds, double rmsDbfs, const QString& scratchPath) {
    // -R: sox seeds its noise the same way every run. The level is set by measuring, not by sox's peak gain.
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
              QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
              QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-t"),
              QStringLiteral("raw"), scratchPath, QStringLiteral("synth"), QString::number(seconds),
              QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.5")}))
        return {};
    QFile file(scratchPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray pcm = file.readAll();
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    const qsizetype count = pcm.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    const double rms = count > 0 ? std::sqrt(sum / double(count)) : 0.0;
    // For -20 dBFS the target RMS is 32768 * 10^(-20/20) = 3276.8, so a measured RMS of 1638.4
    // gives a scale of 2. Empty or silent input gets 0, which avoids a division by zero.
    const double scale = rms > 0 ? 32768.0 * std::pow(10.0, rmsDbfs / 20.0) / rms : 0.0;
    // Scaling can push peaks beyond 16 bits; they are clipped, since a plain cast would wrap them
    // to the opposite sign.
    for (qsizetype i = 0; i < count; ++i)
        samples[i] = qint16(std::clamp(std::lround(samples[i] * scale), -32768L, 32767L));
    return pcm;
}

std::vector<float> TestSpeech::readSamples(const QString& wavPath) {
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "[TestSpeech] cannot read " << qPrintable(wavPath);
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        ADD_FAILURE() << "[TestSpeech] not a WAV file: " << qPrintable(wavPath);
        return {};
    }

    bool pcm16Mono = false;
    // Walks the chunks after the 12-byte RIFF header, passing over kinds it does not use. A chunk
    // header takes 8 bytes, so a shorter remainder ends the walk.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const char* body = bytes.constData() + at + 8;
        // The declared size may run past the end of the file; only bytes that are present are
        // read.
        const qsizetype available = std::min(size, bytes.size() - at - 8);
        if (id == "fmt " && available >= 16) {
            // The fields are format tag 1 for PCM, one channel, and 16 bits per sample at offset
            // 14. The sample rate is not checked.
            pcm16Mono = qFromLittleEndian<quint16>(body) == 1 && qFromLittleEndian<quint16>(body + 2) == 1 &&
                        qFromLittleEndian<quint16>(body + 14) == 16;
        } else if (id == "data") {
            // The format has to be known by now, so a data chunk ahead of its fmt chunk is
            // rejected.
            if (!pcm16Mono)
                break;
            std::vector<float> samples(static_cast<size_t>(available / 2));
            // 16384 becomes 0.5 and -32768 becomes -1, while 32767 stays just below 1.
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<float>(qFromLittleEndian<qint16>(body + 2 * i)) / 32768.0f;
            return samples;
        }
        // A 5-byte chunk moves the position by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1); // chunks are padded to even sizes
    }
    ADD_FAILURE() << "[TestSpeech] expected 16-bit PCM mono data in " << qPrintable(wavPath);
    return {};
}
