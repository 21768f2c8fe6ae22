#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

class KeychainManager;
class UserDefaults;

// The switches of the assistant tools, kept in the user defaults; every writer goes through the shared
// store, and readers elsewhere read the keys afresh through enabledKey. GUI thread only.
class ToolSettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* perplexityEnabledKey = "tool_perplexity_enabled";
    static constexpr const char* perplexityIncludeSourcesKey = "tool_perplexity_includeSources";
    static constexpr const char* assistantEnabledKey = "tool_assistant_enabled";
    static constexpr const char* aiEditEnabledKey = "tool_ai_edit_enabled";
    static constexpr const char* fileHelperEnabledKey = "tool_file_helper_enabled";
    static constexpr const char* returnModeEnabledKey = "tool_return_mode_enabled";

    explicit ToolSettingsStore(UserDefaults& defaults, QObject* parent = nullptr);

    bool perplexityIncludeSources() const { return includeSources_; }
    void setPerplexityIncludeSources(bool on);

    // By tool id ("perplexity", "assistant", "ai_edit", "file_helper", "return_mode", exactly); any
    // other id reads false and changes nothing.
    bool isToolEnabled(const QString& toolId) const;
    void setToolEnabled(const QString& toolId, bool on);

    // The stored switch, read afresh.
    static bool enabledKey(const QString& toolId);
    static bool enabledKey(const QString& toolId, const UserDefaults& defaults);
    // The user-defaults key of a tool id; none for other ids.
    static std::optional<QString> keyFor(const QString& toolId);

Q_SIGNALS:
    void changed();

private:
    UserDefaults& defaults_;
    bool enabled_[5] = {};
    bool includeSources_ = false;
};

// The provider a tool needs before it may be switched on.
struct RequiredProvider {
    QString id;   // written to pendingProviderSelection by the key sheet
    QString name; // shown in the key sheet
};

namespace ToolProviders {
// "perplexity" needs perplexity; "assistant" and "ai_edit" need openai, else groq, else perplexity.
std::optional<RequiredProvider> requiredProvider(const QString& toolId);
// Whether a provider the tool accepts is verified; true at once for tools that need none. The keyring is
// read off the calling thread.
QFuture<bool> hasRequiredProvider(const QString& toolId, KeychainManager& keychain, UserDefaults& defaults);
} // namespace ToolProviders
