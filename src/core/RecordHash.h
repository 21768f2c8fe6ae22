#pragma once

#include <QHash>
#include <QHashFunctions>

#include <optional>

// Hashing that agrees with the records' field-wise equality: -0 hashes as 0, and an optional feeds a
// presence marker before its value.
namespace RecordHash {

inline size_t value(double number, size_t seed) {
    return qHash(number == 0.0 ? 0.0 : number, seed);
}

template <typename T> size_t value(const T& item, size_t seed) {
    return qHash(item, seed);
}

template <typename T> size_t value(const std::optional<T>& item, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.has_value() ? 1 : 0);
    return item ? combine(seed, value(*item, 0)) : seed;
}

// Feeds every field in order.
template <typename... Fields> size_t combine(size_t seed, const Fields&... fields) {
    QtPrivate::QHashCombine mix;
    ((seed = mix(seed, value(fields, 0))), ...);
    return seed;
}

} // namespace RecordHash
