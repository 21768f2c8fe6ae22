#pragma once

#include <QDialog>

#include <functional>

class UserDefaults;

// The sheet telling the user that a feature needs a provider's API key, with one click to the Providers
// settings. Escape cancels.
class ApiKeyRequiredView : public QDialog {
    Q_OBJECT
public:
    // navigate brings the main window to the Settings tab.
    ApiKeyRequiredView(const QString& providerName, const QString& providerId, UserDefaults& defaults,
                       std::function<void()> navigate, QWidget* parent = nullptr);

    // Stores the Providers page and the provider as pending, then navigates.
    static void openProviderSettings(UserDefaults& defaults, const QString& providerId,
                                     const std::function<void()>& navigate);
    // The message, the provider name escaped and in bold.
    static QString message(const QString& providerName);
};
