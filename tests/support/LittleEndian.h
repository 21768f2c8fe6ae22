#pragma once

#include <QByteArray>
#include <QtEndian>

#include <concepts>

// Appends an unsigned integer in little-endian byte order, as the RIFF and ZIP formats store them.
template <std::unsigned_integral T> void appendLittleEndian(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}
