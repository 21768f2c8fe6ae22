#pragma once

#include "providers/ProviderKeyState.h"

#include "providers/ProviderWidgets.h"

#include <QWidget>

class AILoadingSpinner;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings page of one provider: header, the banner while a verified key is stored, the key field,
// the provider's own section (OpenAI model, custom endpoint or OpenRouter model), the save or Delete Key
// button, the outcome of the last check and the link to where keys are made.
class ProviderDetailView : public QWidget {
    Q_OBJECT
public:
    // Settings the page edits as typed; the clients read them at each request.
    static constexpr auto openAIModelKey = "corvellan_provider_model_openai";
    static constexpr auto defaultOpenAIModel = "gpt-4o";
    static constexpr auto openRouterModelKey = "corvellan_provider_model_openrouter";
    static constexpr auto defaultOpenRouterModel = "anthropic/claude-sonnet-4.6";
    static constexpr auto customModelNameKey = "customProvider.modelName";
    static constexpr auto defaultCustomModel = "llama3.1";

    ProviderDetailView(ProviderType provider, ProviderServices services, QWidget* parent = nullptr);

    ProviderKeyState* state() const { return state_; }
    QLineEdit* keyField() const { return keyField_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    QWidget* banner() const { return banner_; }
    QWidget* statusBox() const { return statusBox_; }
    QLabel* statusTitle() const { return statusTitle_; }
    QLabel* statusDetail() const { return statusDetail_; }
    QComboBox* modelPicker() const { return modelPicker_; } // OpenAI only
    QWidget* modelSection() const { return modelSection_; } // OpenAI only
    QLineEdit* baseURLField() const { return baseURLField_; }
    QLineEdit* modelNameField() const { return modelNameField_; }
    QLineEdit* openRouterField() const { return openRouterField_; }

    // Opens the confirmation sheet; a confirmed sheet deletes the key.
    void confirmDeletion();

Q_SIGNALS:
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildEndpointSection(QWidget* parent, class QVBoxLayout* column);
    void buildOpenRouterSection(QWidget* parent, class QVBoxLayout* column);
    QLineEdit* settingField(const char* key, const QString& fallback, QWidget* parent);
    void refresh();

    ProviderType provider_;
    ProviderServices services_;
    ProviderKeyState* state_;
    QWidget* banner_ = nullptr;
    QLineEdit* keyField_ = nullptr;
    QWidget* modelSection_ = nullptr;
    QComboBox* modelPicker_ = nullptr;
    QLineEdit* baseURLField_ = nullptr;
    QLineEdit* modelNameField_ = nullptr;
    QLineEdit* openRouterField_ = nullptr;
    QWidget* keychainNote_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    AILoadingSpinner* saveSpinner_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    AILoadingSpinner* deleteSpinner_ = nullptr;
    ProviderCard* statusBox_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    QLabel* statusDetail_ = nullptr;
};
