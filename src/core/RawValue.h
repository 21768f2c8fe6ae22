#pragma once

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// Enumerations whose cases have string raw values (the stored and coded form) specialise RawValues with
// a table of { case, raw value } pairs in declaration order; the functions below read that one table.
template <typename E> struct RawValues;

template <typename E> QString toRawValue(E value) {
    for (const auto& [candidate, raw] : RawValues<E>::table) {
        if (candidate == value)
            return QString::fromUtf8(raw);
    }
    return {};
}

// The case whose raw value is exactly raw (case-sensitive), else nothing.
template <typename E> std::optional<E> fromRawValue(QStringView raw) {
    for (const auto& [candidate, text] : RawValues<E>::table) {
        if (raw == QLatin1String(text))
            return candidate;
    }
    return std::nullopt;
}

template <typename E> std::optional<E> fromRawValue(const QString& raw) {
    return fromRawValue<E>(QStringView(raw));
}

// JSON codes these enumerations as the bare raw value.
template <typename E> std::optional<E> fromJsonRawValue(const QJsonValue& json) {
    if (!json.isString())
        return std::nullopt;
    return fromRawValue<E>(json.toString());
}

// Every case in declaration order.
template <typename E> constexpr auto allCases() {
    std::array<E, RawValues<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = RawValues<E>::table[i].first;
    return cases;
}
