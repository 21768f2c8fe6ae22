#include "support/ZipBuilder.h"

#include <QtEndian>

#include <array>
#include <cstdint>

namespace {

uint32_t crc32(const QByteArray& data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (char byte : data)
        c = table[(c ^ uint8_t(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

ZipBuilder& ZipBuilder::file(const QString& path, const QByteArray& content) {
    entries_.append({path, content});
    return *this;
}

ZipBuilder& ZipBuilder::folder(const QString& path) {
    entries_.append({path + u'/', QByteArray()});
    return *this;
}

QByteArray ZipBuilder::bytes() const {
    QByteArray out;
    QByteArray directory;
    for (const auto& [path, content] : entries_) {
        const QByteArray name = path.toUtf8();
        const uint32_t crc = crc32(content);
        const auto offset = uint32_t(out.size());
        const auto size = uint32_t(content.size());

        put32(out, 0x04034b50); // local file header
        put16(out, 20);         // version needed
        put16(out, 0);          // flags
        put16(out, 0);          // stored
        put16(out, 0);          // time
        put16(out, 0x21);       // date: 1980-01-01
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, uint16_t(name.size()));
        put16(out, 0);
        out += name;
        out += content;

        put32(directory, 0x02014b50); // central directory entry
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, uint16_t(name.size()));
        put16(directory, 0);                             // extra
        put16(directory, 0);                             // comment
        put16(directory, 0);                             // disk
        put16(directory, 0);                             // internal attributes
        put32(directory, name.endsWith('/') ? 0x10 : 0); // external attributes: directory flag
        put32(directory, offset);
        directory += name;
    }
    const auto directoryOffset = uint32_t(out.size());
    out += directory;
    put32(out, 0x06054b50); // end of central directory
    put16(out, 0);
    put16(out, 0);
    put16(out, uint16_t(entries_.size()));
    put16(out, uint16_t(entries_.size()));
    put32(out, uint32_t(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}
