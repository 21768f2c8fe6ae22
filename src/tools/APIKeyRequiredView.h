#pragma once

#include <QDialog>

class QPushButton;
class UserDefaults;

// The sheet shown when a feature needs a language-model key: it names the providers and offers to open
// the provider settings, leaving the provider to select there.
class APIKeyRequiredView : public QDialog {
    Q_OBJECT
public:
    static constexpr auto pendingSettingsTabKey = "pendingSettingsTab";
    static constexpr auto pendingProviderSelectionKey = "pendingProviderSelection";

    APIKeyRequiredView(const QString& providerName, const QString& providerId, UserDefaults& defaults,
                       QWidget* parent = nullptr);

    QPushButton* openSettingsButton() const { return open_; }
    QPushButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    // The settings page to open is stored; the host brings the settings forward.
    void providersSettingsRequested();

private:
    QPushButton* open_;
    QPushButton* cancel_;
};
