/*
 * Holds the on/off switches of five tools, and one option for sources, in memory over the user
 * defaults. Construction registers the defaults and loads the copies; a setter then changes the
 * copy, emits changed and writes the key. The static enabledKey skips the copies and reads the
 * stored value. The ToolProviders functions are separate from the store: they map a tool to the
 * providers it accepts and check these on a worker thread.
 */
#include "tools/ToolSettingsStore.h"

#include "platform/UserDefaults.h"
#include "providers/ProviderVerification.h"

#include <QPromise>

#include <QStringList>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// Position ties an id to its key and its slot in enabled_: "ai_edit" is index 2 in both lists and
// uses enabled_[2]. A new tool needs an entry at the same place in each list and a larger
// enabled_.
const QStringList toolIds = {"perplexity", "assistant", "ai_edit", "file_helper", "return_mode"};
const char* const toolKeys[] = {ToolSettingsStore::perplexityEnabledKey,
                                ToolSettingsStore::assistantEnabledKey, ToolSettingsStore::aiEditEnabledKey,
                                ToolSettingsStore::fileHelperEnabledKey,
                                ToolSettingsStore::returnModeEnabledKey};

qsizetype indexOf(const QString& toolId) {
    return toolIds.indexOf(toolId); // exact, case-sensitive
}

// An empty list means no provider is needed, which also covers ids that are not listed here.
QStringList acceptedProviders(const QString& toolId) {
    if (toolId == "perplexity")
        return {"perplexity"};
    if (toolId == "assistant" || toolId == "ai_edit")
        return {"openai", "groq", "perplexity"};
    return {};
}

} // namespace

ToolSettingsStore::ToolSettingsStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    QVariantMap registered;
    for (const char* key : toolKeys)
        registered.insert(key, false);
    registered.insert(perplexityIncludeSourcesKey, false);
    defaults_.registerDefaults(registered);
    for (qsizetype i = 0; i < toolIds.size(); ++i)
        enabled_[i] = defaults_.boolValue(toolKeys[i]);
    includeSources_ = defaults_.boolValue(perplexityIncludeSourcesKey);
}

void ToolSettingsStore::setPerplexityIncludeSources(bool on) {
    includeSources_ = on;
    Q_EMIT changed();
    defaults_.setValue(perplexityIncludeSourcesKey, on);
}

bool ToolSettingsStore::isToolEnabled(const QString& toolId) const {
    const qsizetype index = indexOf(toolId);
    return index >= 0 && enabled_[index];
}

void ToolSettingsStore::setToolEnabled(const QString& toolId, bool on) {
    const qsizetype index = indexOf(toolId);
    if (index < 0)
        return;
    enabled_[index] = on;
    // Directly connected slots run before the write below, so isToolEnabled already gives them the
    // new value while the stored key may still hold the old one.
    Q_EMIT changed();
    defaults_.setValue(toolKeys[index], on);
}

bool ToolSettingsStore::enabledKey(const QString& toolId) {
    return enabledKey(toolId, UserDefaults::shared());
}

bool ToolSettingsStore::enabledKey(const QString& toolId, const UserDefaults& defaults) {
    const auto key = keyFor(toolId);
    return key && defaults.boolValue(*key);
}

std::optional<QString> ToolSettingsStore::keyFor(const QString& toolId) {
    const qsizetype index = indexOf(toolId);
    if (index < 0)
        return std::nullopt;
    return QString::fromLatin1(toolKeys[index]);
}

namespace ToolProviders {

std::optional<RequiredProvider> requiredProvider(const QString& toolId) {
    if (toolId == "perplexity")
        return RequiredProvider{"perplexity", "Perplexity"};
    if (toolId == "assistant" || toolId == "ai_edit")
        return RequiredProvider{"openai", "OpenAI or Groq"};
    return std::nullopt;
}

QFuture<bool> hasRequiredProvider(const QString& toolId, KeychainManager& keychain, UserDefaults& defaults) {
    const QStringList providers = acceptedProviders(toolId);
    if (providers.isEmpty()) {
        // An already finished future lets callers handle both cases alike, without starting a
        // thread.
        QPromise<bool> granted;
        granted.start();
        granted.addResult(true);
        granted.finish();
        return granted.future();
    }
    // In order; the first verified provider ends the check, as the flags are read before any key.
    return QtConcurrent::run([providers, &keychain, &defaults] {
        // The provider list is copied into the task, but keychain and defaults are held by
        // reference and must outlive it.
        return std::ranges::any_of(providers, [&](const QString& provider) {
            return ProviderVerification::isProviderVerified(provider, keychain, defaults);
        });
    });
}

} // namespace ToolProviders
