/*
 * Converts the time-saved breakdown to and from the JSON text kept in the database. Writing is
 * direct, while reading is strict: helpers check each required member and hand back nothing on a
 * mismatch, which fromJson passes on for the whole breakdown. Both directions spell the member
 * names out, so a renamed key must change in both or stored text stops being readable.
 */
#include "history/ActivityStats.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// JSON numbers are doubles; an integer member must hold a whole number.
std::optional<qint64> integerMember(const QJsonObject& object, const char* name) {
    // A missing key gives an undefined value, which is not a double, so absence and a wrong type
    // are refused alike.
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Checked before the conversion: a double at or beyond 2^63 does not fit, and converting it is undefined.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 12.0 passes and 12.5 does not. The lower bound is inclusive because -2^63 itself fits a
    // qint64, whereas 2^63 does not.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= limit || number < -limit)
        return std::nullopt;
    return qint64(number);
}

QJsonObject usageToJson(const AICreditsUsage& usage) {
    return {{"count", usage.count},
            {"seconds_per_credit", usage.secondsPerCredit},
            {"total_seconds", usage.totalSeconds},
            {"skill_multiplier", usage.skillMultiplier},
            {"display_name", usage.displayName}};
}

std::optional<AICreditsUsage> usageFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto count = integerMember(object, "count");
    const auto secondsPerCredit = integerMember(object, "seconds_per_credit");
    const auto totalSeconds = integerMember(object, "total_seconds");
    const QJsonValue multiplier = object.value(QLatin1String("skill_multiplier"));
    const QJsonValue name = object.value(QLatin1String("display_name"));
    if (!count || !secondsPerCredit || !totalSeconds || !multiplier.isDouble() || !name.isString())
        return std::nullopt;
    return AICreditsUsage{*count, *secondsPerCredit, *totalSeconds, multiplier.toDouble(), name.toString()};
}

} // namespace

QByteArray TimeSavedBreakdown::toJson() const {
    QJsonObject entries;
    for (auto it = aiBreakdown.cbegin(); it != aiBreakdown.cend(); ++it)
        entries.insert(it.key(), usageToJson(it.value()));
    const QJsonObject object{{"totalSeconds", totalSeconds},
                             {"baseTranscriptionSeconds", baseTranscriptionSeconds},
                             {"aiCreditsSeconds", aiCreditsSeconds},
                             {"aiBreakdown", entries}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The callers choose their own fallback for an empty result: getStats shows the stored total, and
// updateTimeSavedBreakdown starts from zeros.
std::optional<TimeSavedBreakdown> TimeSavedBreakdown::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto total = integerMember(object, "totalSeconds");
    const auto base = integerMember(object, "baseTranscriptionSeconds");
    const auto credits = integerMember(object, "aiCreditsSeconds");
    const QJsonValue entries = object.value(QLatin1String("aiBreakdown"));
    if (!total || !base || !credits || !entries.isObject())
        return std::nullopt;
    TimeSavedBreakdown breakdown{*total, *base, *credits, {}};
    const QJsonObject map = entries.toObject();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const auto usage = usageFromJson(it.value());
        // One malformed entry rejects the whole breakdown, so a caller never receives a map with
        // entries silently dropped.
        if (!usage)
            return std::nullopt;
        breakdown.aiBreakdown.insert(it.key(), *usage);
    }
    return breakdown;
}
