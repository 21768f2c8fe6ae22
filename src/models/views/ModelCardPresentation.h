#pragma once

#include "models/UnifiedModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a model card shows, derived from the model and the card's state alone, so every redraw agrees with
// what the tests check.
namespace ModelCardPresentation {

struct Badge {
    QString text;
    QColor dark;  // on the dark scheme
    QColor light; // on the light scheme

    bool operator==(const Badge&) const = default;
};

// "Quantized", "Distilled" or "Beta"; the identifier tests are case-sensitive.
std::optional<Badge> variantBadge(const UnifiedModel& model);

struct ModelMetric {
    QString label; // unique within a card
    QString icon;
    QString valueText;
    std::optional<double> progressValue;
    bool isStatus = false;

    bool operator==(const ModelMetric&) const = default;
};

inline constexpr const char* configuredText = "Configured";
inline constexpr const char* notConfiguredText = "Not Configured";

// A local model of the ggml engines also names the processor they recognise on, once one is known.
QList<ModelMetric> metrics(const UnifiedModel& model, bool hasAPIKey, const QString& device = {});
// The provider's display name, "Cloud" without a connection or for an unknown provider.
QString providerDisplayName(const UnifiedModel& model);

enum class Action { addAPIKey, download, selected, select };
Action action(const UnifiedModel& model, bool isSelected, bool hasAPIKey, bool available);
QString actionTitle(Action action);
bool keyMissing(const UnifiedModel& model, bool hasAPIKey);
bool showsDeleteButton(const UnifiedModel& model, bool isSelected, bool available);

// The progress as drawn: within 0…1, and 0 for a value that is not a number.
double shownProgress(double progress);
// "42%": the shown progress × 100, truncated.
QString percentText(double progress);

// "99+ languages", "FR" or "3 languages".
QString languagesSummary(const UnifiedModel& model);
bool hasLanguagePanel(const UnifiedModel& model);

struct LanguageOption {
    QString value; // a language code, or "auto"
    QString title;

    bool operator==(const LanguageOption&) const = default;
};

inline constexpr const char* autoLanguage = "auto";
// The input-language choices: "Auto-detect" when the model detects, then its languages (the common ones for
// a multilingual model that declares "all"), each by its name, else by its code.
QList<LanguageOption> languageOptions(const UnifiedModel& model);

} // namespace ModelCardPresentation
