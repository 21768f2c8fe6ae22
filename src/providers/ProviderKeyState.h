#pragma once

#include "providers/ProviderKeyCheck.h"
#include "providers/ProviderType.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>

#include <utility>

class KeychainManager;
class NotificationCenter;
class UserDefaults;
class Workspace;

// What a provider's settings page needs around it.
struct ProviderServices {
    KeychainManager& keychain;
    UserDefaults& defaults;
    NotificationCenter& notifications;
    Workspace& workspace;
    ProviderKeyProbe probe;                          // none: a saved key stays unchecked and unverified
    QList<std::pair<QString, QString>> openAIModels; // id and label, in the order the picker lists them
};

// The key state of one provider's page: the typed key, saving with its check, the appear check and the
// deletion. Every keyring call runs on the vault's own thread. The verified flag and the announcement of a
// change take effect even when the page has closed meanwhile; only the page's own fields are then lost.
class ProviderKeyState : public QObject {
    Q_OBJECT
public:
    enum class ValidationStatus { none, validating, success, failure, notChecked };

    static constexpr auto saveFailedMessage = "System Error: Could not save to vault. Check system log.";
    static constexpr auto deleteFailedMessage =
        "System Error: Could not delete from vault. Check system log.";
    static constexpr int savedNoticeMs = 3000;

    ProviderKeyState(ProviderType provider, ProviderServices services, QObject* parent = nullptr);

    ProviderType provider() const { return provider_; }
    QString apiKey() const { return apiKey_; }
    void setApiKey(const QString& key);
    bool isSaved() const { return isSaved_; }
    ValidationStatus validationStatus() const { return status_; }
    QString validationMessage() const { return message_; }
    bool isValidating() const { return isValidating_; }
    bool hasStoredKey() const { return hasStoredKey_; }

    // Delete Key stands in for the save button while a verified key is stored and nothing is typed.
    bool showsDeleteButton() const { return hasStoredKey_ && apiKey_.isEmpty(); }
    bool isSaveEnabled() const;
    QString saveTitle() const;

    void checkStoredKey();
    void saveKey();
    void deleteKey();

    // The key a save stores for the typed text: trimmed, or the keyless marker for an empty custom field;
    // empty when nothing is to be saved.
    static QString keyToSave(ProviderType provider, const QString& typed);

Q_SIGNALS:
    void changed();

private:
    void update(auto change);

    ProviderType provider_;
    ProviderServices services_;
    QString apiKey_;
    bool isSaved_ = false;
    ValidationStatus status_ = ValidationStatus::none;
    QString message_;
    bool isValidating_ = false;
    bool hasStoredKey_ = false;
};

// The configured state of every provider, as the Providers page shows it.
namespace ProviderStatuses {

using Statuses = QMap<ProviderType, bool>;

// From the verified flags alone; the keyring is not read.
Statuses read(const UserDefaults& defaults);

// Moves legacy items into the vault, then sets the flag of every provider whose key can be read, without
// asking the provider. Resolves to the providers it marked; the flags are written on the GUI thread.
QFuture<QList<ProviderType>> restore(KeychainManager& keychain, UserDefaults& defaults);

} // namespace ProviderStatuses
