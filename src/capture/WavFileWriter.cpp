/*
 * Writes PCM samples into a WAV file whose header is brought up to date after every block, so the
 * sizes match the data while recording goes on. dataBytes_ counts the samples' bytes and decides
 * both the header sizes and where the next block goes.
 */
#include "capture/WavFileWriter.h"

#include <QtEndian>

#include <limits>

namespace {

void putU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

WavFileWriter::~WavFileWriter() {
    close();
}

QByteArray WavFileWriter::header(quint32 dataBytes) {
    QByteArray out;
    out.reserve(headerSize);
    out.append("RIFF");
    // Counts everything after this field: 36 more header bytes plus the samples, so 100 bytes of
    // samples give 136.
    putU32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    putU32(out, 16);
    putU16(out, 1); // linear PCM
    putU16(out, channels);
    putU32(out, sampleRate);
    // Bytes per second, then bytes per sample across all channels: 16000 Hz, mono, 16 bits would
    // give 32000 and 2.
    putU32(out, sampleRate * channels * bitsPerSample / 8);
    putU16(out, channels * bitsPerSample / 8);
    putU16(out, bitsPerSample);
    out.append("data");
    putU32(out, dataBytes);
    return out;
}

bool WavFileWriter::open(const QString& path) {
    // Finishes a file still open from before, while dataBytes_ still holds its length.
    close();
    file_.setFileName(path);
    dataBytes_ = 0;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file_.write(header(0)) != headerSize) {
        file_.close();
        return false;
    }
    return true;
}

bool WavFileWriter::append(const QByteArray& pcm) {
    // An empty block succeeds as long as the file is open.
    if (!file_.isOpen() || pcm.isEmpty())
        return file_.isOpen();
    // A WAV file cannot describe more than 4 GiB; stop growing well before that.
    if (quint64(dataBytes_) + quint64(pcm.size()) > std::numeric_limits<quint32>::max() - headerSize)
        return false;
    // The last header update left the position just behind the header, so without this seek new
    // samples would overwrite the first ones. After a failed write dataBytes_ stays put, and the
    // next block starts at the same place.
    if (!file_.seek(headerSize + qint64(dataBytes_)) || file_.write(pcm) != pcm.size())
        return false;
    dataBytes_ += quint32(pcm.size());
    return fixUpHeader();
}

void WavFileWriter::close() {
    if (!file_.isOpen())
        return;
    fixUpHeader();
    file_.close();
}

// Rewrites only the two size fields, at offsets 4 and 40; the limit in append() keeps the sum
// within 32 bits.
bool WavFileWriter::fixUpHeader() {
    char bytes[4];
    qToLittleEndian(quint32(36 + dataBytes_), bytes);
    if (!file_.seek(4) || file_.write(bytes, 4) != 4)
        return false;
    qToLittleEndian(dataBytes_, bytes);
    return file_.seek(40) && file_.write(bytes, 4) == 4;
}
