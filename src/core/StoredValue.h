#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// The text forms every table of the database shares.
namespace StoredValue {

// Canonical upper-case UUID text: 36 characters with hyphens.
QString uuidText(const QUuid& id);

// A UUID in the 36-character form, any letter case; anything else gives nothing.
std::optional<QUuid> parseUuid(QStringView text);

// ISO 8601 internet date-time in UTC without fractional seconds, for example 2025-03-01T14:05:09Z.
QString dateText(const QDateTime& time);

// Reads what dateText writes (and other ISO 8601 forms); nothing when the text is no date.
std::optional<QDateTime> parseDate(QStringView text);

// File addresses are stored as plain paths; an empty or missing path is no address. An address that is not a
// local file keeps its full text.
std::optional<QString> pathText(const std::optional<QUrl>& url);
std::optional<QUrl> parsePath(const std::optional<QString>& path);

} // namespace StoredValue
