#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class KeychainManager;
class QAbstractButton;
class QComboBox;
class QStackedWidget;
class UserDefaults;

// A compact picker of the OpenAI chat model the AI features use, or a "Configure AI" link to the provider
// settings while OpenAI has neither a verified key nor a stored one. Checks again whenever the application
// becomes active, so a key added meanwhile shows at once.
class LLMSelectorView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* preferredProviderKey = "corvellan_preferred_llm_provider";
    static constexpr const char* openAIModelKey = "corvellan_provider_model_openai";

    struct LLMOption {
        QString id; // provider ":" model
        QString provider;
        QString modelId;
        QString displayName;
        bool operator==(const LLMOption&) const = default;
    };

    struct Services {
        KeychainManager& keychain;
        UserDefaults& defaults;
        std::function<void()> openSettingsTab; // shows the main window's settings tab
    };

    explicit LLMSelectorView(const Services& services, QWidget* parent = nullptr);

    // The menu entries while OpenAI counts as configured.
    QList<LLMOption> availableOptions() const;
    LLMOption selectedOption() const;
    void selectOption(const LLMOption& option);
    // Reads the verified flag now and, without it, the keyring on the vault's thread.
    void checkProviders();
    void configureAI();

    bool hasCheckedProviders() const { return hasCheckedProviders_; }
    bool hasOpenAIKey() const { return hasOpenAIKey_; }
    QAbstractButton* configureButton() const { return configureButton_; }
    QComboBox* modelMenu() const { return modelMenu_; }
    QWidget* placeholder() const { return placeholder_; }

Q_SIGNALS:
    void providersChecked();

private:
    void setChecked(bool configured, std::optional<bool> storedKey);
    void refreshMenu();

    Services services_;
    bool hasOpenAIKey_ = false;
    bool hasCheckedProviders_ = false;
    bool storedKey_ = false; // the keyring held a key at its last read
    quint64 checkGeneration_ = 0;
    QStackedWidget* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QAbstractButton* configureButton_ = nullptr;
    QComboBox* modelMenu_ = nullptr;
};
