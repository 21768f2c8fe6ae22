/*
 * Works out the texts, bar values and button states of a model's card from the model and a few
 * facts the caller passes in, such as whether it is selected, available or has a key. The
 * functions keep no state, so the caller asks again when one of these facts changes. keyMissing
 * feeds action, which picks the main button, while the language functions supply the summary and
 * the choices of the language panel.
 */
#include "models/views/ModelCardPresentation.h"

#include "core/ByteCount.h"
#include "core/Languages.h"
#include "providers/ProviderPresentation.h"
#include "providers/ProviderType.h"

#include <QLocale>

#include <cmath>

namespace ModelCardPresentation {

namespace {

// Memory use in bytes that fills the bar: 852'000'000 fills about 0.24 of it, and anything above
// the limit is held at 1.0.
constexpr double fullMemoryBar = 3'500'000'000.0;

} // namespace

std::optional<Badge> variantBadge(const UnifiedModel& model) {
    // The first match wins, so an id with both "q5" and "distil" is shown as "Quantized". The
    // search is case-sensitive.
    if (model.modelId.contains(QLatin1String("q5")) || model.modelId.contains(QLatin1String("q8")))
        return Badge{QStringLiteral("Quantized"), QColor(0x0A, 0x84, 0xFF), QColor(0xAF, 0x52, 0xDE)};
    if (model.modelId.contains(QLatin1String("distil")))
        return Badge{QStringLiteral("Distilled"), QColor(0x30, 0xD1, 0x58), QColor(0x30, 0xB0, 0xC7)};
    if (model.architecture == UnifiedModelArchitecture::qwenASR)
        return Badge{QStringLiteral("Beta"), QColor(0xFF, 0x95, 0x00), QColor(0xFF, 0x95, 0x00)};
    return std::nullopt;
}

QString providerDisplayName(const UnifiedModel& model) {
    if (!model.cloudConnection)
        return QStringLiteral("Cloud");
    // An id that names no known provider falls back to the same text as a model without a
    // connection.
    const auto provider = ProviderType::fromRawValue(model.cloudConnection->providerId);
    return provider ? ProviderPresentation::displayName(*provider) : QStringLiteral("Cloud");
}

QList<ModelMetric> metrics(const UnifiedModel& model, bool hasAPIKey, const QString& device) {
    const UnifiedModelPerformance& performance = model.performance;
    QList<ModelMetric> list{
        {QStringLiteral("Speed"), QStringLiteral("speedometer"),
         QString::number(performance.speed) + QStringLiteral("/100"), performance.speed / 100.0, false},
        {QStringLiteral("Accuracy"), QStringLiteral("target"),
         QString::number(performance.accuracy) + QStringLiteral("%"), performance.accuracy / 100.0, false},
    };
    // A known memory figure takes this place even for a cloud model; the key status appears only
    // without one. A local model without a figure gets neither row.
    if (performance.memoryUsage) {
        list.append({QStringLiteral("RAM Usage"), QStringLiteral("memorychip"),
                     byteCountText(*performance.memoryUsage),
                     std::min(double(*performance.memoryUsage) / fullMemoryBar, 1.0), false});
    } else if (model.type == UnifiedModelType::cloud) {
        list.append({providerDisplayName(model), QStringLiteral("key.viewfinder"),
                     QString::fromLatin1(hasAPIKey ? configuredText : notConfiguredText), std::nullopt,
                     true});
    }
    // Every local architecture except qwenASR counts here, and the row is left out when no device
    // is named.
    const bool onGgml =
        model.type == UnifiedModelType::local && model.architecture != UnifiedModelArchitecture::qwenASR;
    if (onGgml && !device.isEmpty())
        list.append(
            {QStringLiteral("Runs on"), QStringLiteral("bolt.horizontal"), device, std::nullopt, false});
    return list;
}

bool keyMissing(const UnifiedModel& model, bool hasAPIKey) {
    // A cloud model without connection data, or one that needs no key, never counts as lacking
    // one.
    return model.type == UnifiedModelType::cloud && model.cloudConnection &&
           model.cloudConnection->requiresAPIKey && !hasAPIKey;
}

Action action(const UnifiedModel& model, bool isSelected, bool hasAPIKey, bool available) {
    // The order matters: a selected model that lacks its key or its file offers to fix that
    // instead of showing "Selected".
    if (keyMissing(model, hasAPIKey))
        return Action::addAPIKey;
    if (model.type == UnifiedModelType::local && !available)
        return Action::download;
    return isSelected ? Action::selected : Action::select;
}

QString actionTitle(Action action) {
    // There is no default case, so a compiler can warn when a new action has no title.
    switch (action) {
    case Action::addAPIKey:
        return QStringLiteral("Add API Key");
    case Action::download:
        return QStringLiteral("Download Model");
    case Action::selected:
        return QStringLiteral("Selected");
    case Action::select:
        return QStringLiteral("Select Model");
    }
    return {};
}

bool showsDeleteButton(const UnifiedModel& model, bool isSelected, bool available) {
    // The selected model offers no deletion; another has to be selected first.
    return model.type == UnifiedModelType::local && available && !isSelected;
}

double shownProgress(double progress) {
    // Has to come before the clamp, which would let NaN through, and converting NaN to int in
    // percentText is undefined.
    if (std::isnan(progress))
        return 0.0;
    return std::clamp(progress, 0.0, 1.0);
}

QString percentText(double progress) {
    // Cut off, not rounded, so 0.999 shows "99%" and "100%" appears only at the very end.
    return QString::number(int(shownProgress(progress) * 100.0)) + QLatin1Char('%');
}

QString languagesSummary(const UnifiedModel& model) {
    const UnifiedModelLanguages& languages = model.languages;
    // Local models go by their primary language, so "en" shows as "EN". Cloud models go by their
    // list: twelve codes without "all" show as "12 languages".
    if (model.type == UnifiedModelType::local) {
        if (languages.primaryLanguage == QLatin1String("multilingual") ||
            languages.primaryLanguage == QLatin1String("all"))
            return QStringLiteral("99+ languages");
        return languages.primaryLanguage.toUpper();
    }
    if (languages.supportedLanguages.contains(QLatin1String("all")))
        return QStringLiteral("99+ languages");
    return QString::number(languages.supportedLanguages.size()) + QStringLiteral(" languages");
}

bool hasLanguagePanel(const UnifiedModel& model) {
    const UnifiedModelCapabilities& c = model.capabilities;
    return c.supportsMultilingual || c.supportsAutoDetect || c.supportsTranslation;
}

QList<LanguageOption> languageOptions(const UnifiedModel& model) {
    QList<LanguageOption> options;
    if (model.capabilities.supportsAutoDetect)
        options.append({QString::fromLatin1(autoLanguage), QStringLiteral("Auto-detect")});
    const QStringList& declared = model.languages.supportedLanguages;
    // "all" is expanded to the common codes only for a multilingual model; otherwise the declared
    // list is used as it stands.
    const QStringList& codes =
        model.capabilities.supportsMultilingual && declared.contains(QLatin1String("all"))
            ? Languages::commonCodes()
            : declared;
    for (const QString& code : codes)
        options.append({code, Languages::name(code)});
    return options;
}

} // namespace ModelCardPresentation
