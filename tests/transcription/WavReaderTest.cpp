/*
 * Builds WAV files as byte strings in memory and checks what readWAVFormat and readWAVSamples make
 * of them. The helpers nest: le16 and le32 write the fields, fmtBody and pcm16 join them into
 * bodies, chunk adds id, size and padding, and riff wraps the result, while WavBuilder supplies
 * the longer recordings. A readable file must come back as mono floats at 16 kHz, and an
 * unreadable one as the audioFormatNotSupported error.
 */
#include "transcription/WavReader.h"

#include "support/WavBuilder.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <tuple>

namespace {

QByteArray le16(quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray le32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// The size field gives the body's length without the pad byte, as RIFF asks: a 7-byte body is
// written with size 7 and takes 4 + 4 + 7 + 1 = 16 bytes. The id must hold at least four
// characters.
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray out = QByteArray(id, 4) + le32(quint32(body.size())) + body;
    if (body.size() % 2)
        out.append('\0');
    return out;
}

// The derived fields wrap instead of failing, so absurd headers can be built too: 65535 channels
// of 16 bits need 131070 bytes per frame, which is stored as 65534.
QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits) {
    const quint16 block = quint16(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
}

// The RIFF size counts "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size
// itself.
QByteArray riff(const QByteArray& chunks) {
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

QByteArray pcm16(std::initializer_list<qint16> values) {
    QByteArray out;
    for (qint16 v : values)
        out += le16(quint16(v));
    return out;
}

TEST(WavReaderTest, readsPlainPcmSamples) {
    const QByteArray wav = riff(chunk("fmt ", fmtBody(1, 1, 16000, 16)) +
                                chunk("data", pcm16({0, std::numeric_limits<qint16>::min(), 32767, 16384})));
    const auto samples = readWAVSamples(wav);
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->size(), 4u);
    EXPECT_FLOAT_EQ((*samples)[0], 0.0f);
    // Samples are divided by 32768, so the lowest value lands exactly on -1 while 32767 stays just
    // below 1.
    EXPECT_FLOAT_EQ((*samples)[1], -1.0f);
    EXPECT_FLOAT_EQ((*samples)[2], 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ((*samples)[3], 0.5f);
}

TEST(WavReaderTest, walksPastChunksBeforeAndBetweenFormatAndData) {
    // A LIST chunk with an odd length (padded) before "fmt " and a "fact" chunk before "data": none of
    // their bytes may be read as samples.
    const QByteArray wav =
        riff(chunk("LIST", QByteArray("INFOabc")) + chunk("fmt ", fmtBody(1, 1, 16000, 16)) +
             chunk("fact", le32(2)) + chunk("data", pcm16({1000, -1000})));
    const auto format = readWAVFormat(wav);
    ASSERT_TRUE(format.has_value());
    // Two samples of two bytes. A reader that forgot the pad byte after LIST would look for the
    // next chunk id one byte too early.
    EXPECT_EQ(format->dataBytes, 4);
    const auto samples = readWAVSamples(wav);
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->size(), 2u);
    EXPECT_FLOAT_EQ((*samples)[0], 1000.0f / 32768.0f);
    EXPECT_FLOAT_EQ((*samples)[1], -1000.0f / 32768.0f);
}

TEST(WavReaderTest, mixesChannelsAndResamplesToSixteenKilohertz) {
    // One second of stereo at 8 kHz whose channels cancel to silence on the left half and sum on the right.
    WavBuilder builder(8000, 2);
    QVector<int16_t> frames;
    for (int i = 0; i < 8000; ++i) {
        frames.append(i < 4000 ? 10000 : 8000);
        frames.append(i < 4000 ? -10000 : 8000);
    }
    builder.samples(frames);
    const auto format = readWAVFormat(builder.bytes());
    ASSERT_TRUE(format.has_value());
    EXPECT_DOUBLE_EQ(format->duration(), 1.0);

    const auto samples = readWAVSamples(builder.bytes());
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->size(), 16000u);
    EXPECT_FLOAT_EQ((*samples)[100], 0.0f);
    // Channels are averaged: (8000 + 8000) / 2 = 8000. Output sample 15000 lies at input frame
    // 7500, well inside the second half, just as sample 100 lies at frame 50 in the silent one.
    EXPECT_NEAR((*samples)[15000], 8000.0f / 32768.0f, 1e-4);
}

// Needs from < to and to no larger than the sample count; an empty range would divide by zero.
double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

TEST(WavReaderTest, resamplingKeepsTheSpeechBandAndFiltersWhatSixteenKilohertzCannotHold) {
    // At 44.1 kHz a 1 kHz tone must come through whole; a 12 kHz tone lies above the new rate's 8 kHz limit
    // and would fold back to 4 kHz without an anti-aliasing filter.
    for (const auto& [frequency, lowest, highest] :
         {std::tuple{1000.0, 0.33, 0.38}, std::tuple{12000.0, 0.0, 0.004}}) {
        WavBuilder builder(44100, 1);
        builder.tone(1.0, frequency, 0.5);
        const auto samples = readWAVSamples(builder.bytes());
        ASSERT_TRUE(samples.has_value());
        ASSERT_EQ(samples->size(), 16000u);
        // Leaving out 1000 samples at each end keeps the edges of the recording, where a filter
        // lacks neighbours, out of the measurement.
        const double level = rms(*samples, 1000, 15000);
        // A sine with a peak of 0.5 has an RMS of about 0.354, inside the 0.33 to 0.38 asked of
        // the 1 kHz tone.
        EXPECT_GE(level, lowest) << frequency;
        EXPECT_LE(level, highest) << frequency;
    }
}

TEST(WavReaderTest, readsFloatSamplesAndClampsThem) {
    QByteArray data;
    for (float v : {0.25f, -2.0f}) {
        quint32 bits;
        // Copies the bit pattern instead of converting the number: 0.25f becomes 0x3E800000, which
        // le32 then stores in file order.
        std::memcpy(&bits, &v, 4);
        data += le32(bits);
    }
    const auto samples = readWAVSamples(riff(chunk("fmt ", fmtBody(3, 1, 16000, 32)) + chunk("data", data)));
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->size(), 2u);
    EXPECT_FLOAT_EQ((*samples)[0], 0.25f);
    EXPECT_FLOAT_EQ((*samples)[1], -1.0f);
}

TEST(WavReaderTest, takesTheBytesPresentWhenTheHeaderClaimsMore) {
    // A recorder that stopped before finishing its header: the data size says more than the file holds.
    QByteArray wav = WavBuilder::header(16000, 1, 1000000) + pcm16({1, 2, 3});
    // Six bytes follow the header, so three whole samples are expected whatever size it claims.
    const auto samples = readWAVSamples(wav);
    ASSERT_TRUE(samples.has_value());
    EXPECT_EQ(samples->size(), 3u);
}

TEST(WavReaderTest, rejectsWhatItCannotRead) {
    const QByteArray data = chunk("data", pcm16({1, 2}));
    // Each row spoils one aspect of a file, so a refusal points at that check. 3999 Hz sits just
    // below the lowest accepted rate of 4000 Hz, and the truncated chunk announces 16 bytes but
    // carries 6.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not RIFF", "RIFX" + le32(100) + "WAVE" + chunk("fmt ", fmtBody(1, 1, 16000, 16)) + data},
        {"not WAVE", "RIFF" + le32(100) + "AVI " + chunk("fmt ", fmtBody(1, 1, 16000, 16)) + data},
        {"no fmt chunk", riff(data)},
        {"no data chunk", riff(chunk("fmt ", fmtBody(1, 1, 16000, 16)))},
        {"8-bit PCM", riff(chunk("fmt ", fmtBody(1, 1, 16000, 8)) + data)},
        {"24-bit PCM", riff(chunk("fmt ", fmtBody(1, 1, 16000, 24)) + data)},
        {"compressed", riff(chunk("fmt ", fmtBody(2, 1, 16000, 4)) + data)},
        {"no channels", riff(chunk("fmt ", fmtBody(1, 0, 16000, 16)) + data)},
        {"1 Hz", riff(chunk("fmt ", fmtBody(1, 1, 1, 16)) + data)},
        {"3999 Hz", riff(chunk("fmt ", fmtBody(1, 1, 3999, 16)) + data)},
        {"4 GHz", riff(chunk("fmt ", fmtBody(1, 1, 4000000000u, 16)) + data)},
        {"65535 channels", riff(chunk("fmt ", fmtBody(1, 65535, 16000, 16)) + data)},
        {"truncated fmt", riff(QByteArray("fmt ") + le32(16) + QByteArray(6, '\0'))},
        {"44 zero bytes", QByteArray(44, '\0')},
    };
    for (const auto& c : cases) {
        const auto samples = readWAVSamples(c.bytes);
        ASSERT_FALSE(samples.has_value()) << c.name;
        EXPECT_EQ(samples.error(), WhisperServiceError(WhisperServiceError::Code::audioFormatNotSupported))
            << c.name;
    }
}

TEST(WavReaderTest, readsAnExtensibleHeaderBySubFormat) {
    // Tag 0xFFFE names no encoding itself; the reader has to take it from the first two bytes of
    // the sub-format. The 22 counts the extension bytes after it: 2 for valid bits, 4 for the
    // channel mask and 16 for the GUID.
    QByteArray body = fmtBody(0xFFFE, 1, 16000, 16) + le16(22) + le16(16) + le32(4);
    body += le16(1) + QByteArray(14, '\x01'); // sub-format GUID starting with PCM
    const auto samples = readWAVSamples(riff(chunk("fmt ", body) + chunk("data", pcm16({16384}))));
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->size(), 1u);
    EXPECT_FLOAT_EQ((*samples)[0], 0.5f);
}

// Damaged copies of a valid recording: each either reads (into no more samples than its bytes can hold at
// the lowest accepted rate) or is refused as unsupported; none may crash or ask for absurd memory.
TEST(WavReaderTest, damagedRecordingsReadOrAreRefused) {
    WavBuilder builder(22050, 2);
    builder.tone(0.05, 440.0).silence(0.02);
    const QByteArray valid = builder.bytes();
    // A fixed seed repeats the same damage on every run of a build, so a reported round can be
    // replayed.
    std::mt19937 random(20261219);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        // The copy shares its bytes with valid until the first write detaches it, so each round
        // starts from undamaged data.
        QByteArray bytes = valid;
        switch (round % 3) {
        case 0: // cut short
            bytes.truncate(qsizetype(random() % quint32(valid.size())));
            break;
        case 1: // a header byte changed
            bytes[qsizetype(random() % 44)] = char(random());
            break;
        default: // a header field swapped for an extreme value
            // Four bytes are written even where the field is shorter: at offset 22 they replace
            // the channel count and the lower half of the sample rate.
            qToLittleEndian(quint32(std::array{0u, 1u, 2u, 0x7FFFFFFFu, 0xFFFFFFFFu}[random() % 5]),
                            bytes.data() + std::array{4, 16, 22, 24, 28, 40}[random() % 6]);
            break;
        }
        const auto samples = readWAVSamples(bytes);
        if (!samples) {
            EXPECT_EQ(samples.error(),
                      WhisperServiceError(WhisperServiceError::Code::audioFormatNotSupported));
            ++refused;
            continue;
        }
        // Two bytes make one sample, and going from 4000 to 16000 Hz makes four out of it: 6000
        // bytes allow 3000 * 4 + 1 = 12001, the extra one leaving room for rounding.
        EXPECT_LE(qsizetype(samples->size()), bytes.size() / 2 * 16000 / 4000 + 1) << "round " << round;
    }
    // Both outcomes must occur, or the loop would have exercised just one side of the reader.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 3000);
}

} // namespace
