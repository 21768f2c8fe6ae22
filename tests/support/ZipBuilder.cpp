/*
 * Collects named entries in call order and serialises them into a zip archive held in a byte
 * array. One pass over the entries writes local headers and contents to one buffer while building
 * the central directory in a second; the directory is then appended behind the last content, and
 * the end record behind that. Contents are stored as they are, so both size fields carry the same
 * number and the checksum is taken over the same bytes that are written.
 */
#include "support/ZipBuilder.h"

#include "support/LittleEndian.h"

#include <array>
#include <cstdint>

namespace {

// Table-driven CRC-32 in its reflected form, the checksum zip readers compare with an entry's
// content. The register starts as all ones and is inverted at the end, so empty content, as
// folders have, yields 0.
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
        // Taken before the local header is written, because the directory entry must point at that
        // header. A first entry "a" with 3 bytes of content takes 30 + 1 + 3 bytes, so the second
        // one starts at 34.
        const auto offset = uint32_t(out.size());
        const auto size = uint32_t(content.size());

        appendLittleEndian<uint32_t>(out, 0x04034b50); // local file header
        appendLittleEndian<uint16_t>(out, 20);         // version needed
        appendLittleEndian<uint16_t>(out, 0);          // flags
        appendLittleEndian<uint16_t>(out, 0);          // stored
        appendLittleEndian<uint16_t>(out, 0);          // time
        appendLittleEndian<uint16_t>(out, 0x21);       // date: 1980-01-01
        appendLittleEndian<uint32_t>(out, crc);
        appendLittleEndian<uint32_t>(out, size);
        appendLittleEndian<uint32_t>(out, size);
        // Length in UTF-8 bytes, not in characters: "é" counts as 2.
        appendLittleEndian<uint16_t>(out, uint16_t(name.size()));
        appendLittleEndian<uint16_t>(out, 0);
        out += name;
        out += content;

        appendLittleEndian<uint32_t>(directory, 0x02014b50); // central directory entry
        appendLittleEndian<uint16_t>(directory, 20);
        appendLittleEndian<uint16_t>(directory, 20);
        appendLittleEndian<uint16_t>(directory, 0);
        appendLittleEndian<uint16_t>(directory, 0);
        appendLittleEndian<uint16_t>(directory, 0);
        appendLittleEndian<uint16_t>(directory, 0x21);
        appendLittleEndian<uint32_t>(directory, crc);
        appendLittleEndian<uint32_t>(directory, size);
        appendLittleEndian<uint32_t>(directory, size);
        appendLittleEndian<uint16_t>(directory, uint16_t(name.size()));
        appendLittleEndian<uint16_t>(directory, 0); // extra
        appendLittleEndian<uint16_t>(directory, 0); // comment
        appendLittleEndian<uint16_t>(directory, 0); // disk
        appendLittleEndian<uint16_t>(directory, 0); // internal attributes
        appendLittleEndian<uint32_t>(directory,
                                     name.endsWith('/') ? 0x10 : 0); // external attributes: directory flag
        appendLittleEndian<uint32_t>(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, or it would point past it.
    const auto directoryOffset = uint32_t(out.size());
    out += directory;
    appendLittleEndian<uint32_t>(out, 0x06054b50); // end of central directory
    appendLittleEndian<uint16_t>(out, 0);
    appendLittleEndian<uint16_t>(out, 0);
    appendLittleEndian<uint16_t>(out, uint16_t(entries_.size()));
    appendLittleEndian<uint16_t>(out, uint16_t(entries_.size()));
    appendLittleEndian<uint32_t>(out, uint32_t(directory.size()));
    appendLittleEndian<uint32_t>(out, directoryOffset);
    appendLittleEndian<uint16_t>(out, 0);
    return out;
}
