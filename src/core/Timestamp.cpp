/*
 * Cuts the time to whole seconds and splits it by division and remainder: 65.9 gives "1:05", 3725
 * gives "1:02:05".
 */
#include "core/Timestamp.h"

#include <cmath>

QString formatTimestamp(double seconds) {
    const auto s = static_cast<long long>(std::trunc(seconds));
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}
