/*
 * Converts ids, dates and file addresses to and from their stored text. Dates try a fixed-layout
 * parser first and fall back to Qt's ISO parser when it gives nothing; parse failures come back as
 * nullopt.
 */
#include "core/StoredValue.h"

namespace StoredValue {

namespace {

// Gives -1 at the first character that is not an ASCII digit, so "03" is 3 and "0x" is -1. The
// caller makes sure the range lies within the text.
int digits(QStringView text, qsizetype from, qsizetype count) {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The canonical form is read by hand: history loads parse two dates per row, and the general ISO parser
// is several times slower.
std::optional<QDateTime> parseCanonical(QStringView text) {
    // The length is tested first, which keeps all the indexing here and below in bounds.
    if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':' || text[19] != u'Z')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // A -1 from digits() makes the month, day or time invalid, but QDate accepts negative years,
    // so the year needs its own test.
    if (year < 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(QStringView text) {
    // Rules out the form with braces, which QUuid would also read.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // QUuid answers unreadable text with the null id, so a null result counts only when the text
    // spells it out.
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

QString dateText(const QDateTime& time) {
    // Converting to UTC gives the "Z" ending that parseCanonical expects.
    return time.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> parseDate(QStringView text) {
    if (auto canonical = parseCanonical(text))
        return canonical;
    const QDateTime parsed = QDateTime::fromString(text.toString(), Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::optional<QString> pathText(const std::optional<QUrl>& url) {
    if (!url)
        return std::nullopt;
    return url->isLocalFile() ? url->toLocalFile() : url->toString();
}

std::optional<QUrl> parsePath(const std::optional<QString>& path) {
    if (!path || path->isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

} // namespace StoredValue
