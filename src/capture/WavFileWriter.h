#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes 16 kHz mono 16-bit PCM into a WAV file. The header's sizes are brought up to date after every
// block of data has reached the file, so a file cut short by a crash never claims more data than it has.
class WavFileWriter {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int channels = 1;
    static constexpr int bitsPerSample = 16;
    static constexpr int headerSize = 44;

    ~WavFileWriter();

    // Creates (or truncates) the file with owner-only permissions and writes an empty header.
    bool open(const QString& path);
    bool append(const QByteArray& pcm);
    void close();

    bool isOpen() const { return file_.isOpen(); }
    quint32 dataBytes() const { return dataBytes_; }

    static QByteArray header(quint32 dataBytes);

private:
    bool fixUpHeader();

    QFile file_;
    quint32 dataBytes_ = 0;
};
