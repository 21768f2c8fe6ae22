/*
 * Picks the unit by trying them from KB upward and taking the first whose rounded figure stays
 * below 1,000; smaller counts are given in plain bytes.
 */
#include "core/ByteCount.h"

#include <cmath>
#include <iterator>

namespace {

// Zeros are cut only behind a decimal point, so "500" stays whole while "1.50" becomes "1.5" and
// "2.0" becomes "2".
QString trimmedNumber(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

QString byteCountText(qint64 bytes) {
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const bool negative = bytes < 0;
    // Converted before taking the absolute value, because the lowest qint64 has no positive
    // counterpart.
    const double magnitude = std::abs(double(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000)
        return sign + QString::number(qint64(magnitude)) +
               (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    struct Unit {
        const char* name;
        double size;
        int decimals;
    };
    static constexpr Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}};
    // The last unit takes whatever is left, so 1,000 TB and more stay in TB.
    for (size_t i = 0; i < std::size(units); ++i) {
        const Unit& unit = units[i];
        const double scale = std::pow(10.0, unit.decimals);
        const double rounded = std::round(magnitude / unit.size * scale) / scale;
        // 999,999 bytes round to 1,000 KB: shown as the next unit instead.
        if (rounded >= 1000 && i + 1 < std::size(units))
            continue;
        return sign + trimmedNumber(rounded, unit.decimals) + QLatin1Char(' ') + QLatin1String(unit.name);
    }
    return {};
}
