/*
 * Saves, checks and deletes one provider's key and keeps three places in step: the keyring, the
 * verified flag in the settings and the fields the page shows. Each operation runs a job on the
 * vault and continues in the context of the settings object, where the flag is written and, if the
 * page's object still lives, its fields change through update(). A save goes on to the probe once
 * the key has been read back, and only a passed check then sets the flag. A generation count
 * shared by all pages tells a late check that its key was replaced. ProviderStatuses reads the
 * same flags and can set them again from the vault.
 */
#include "providers/ProviderKeyState.h"

#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"

#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace {

// Listeners get the provider's raw value and the action: "saved" after a passed check, "deleted"
// after a deletion. A save whose check failed or was not made posts nothing.
void announce(NotificationCenter& center, ProviderType provider, const char* action) {
    center.post(Notifications::providerConfigurationChanged, nullptr,
                {{NotificationKeys::providerId, provider.toRawValue()},
                 {NotificationKeys::action, QString::fromLatin1(action)}});
}

// Bumped by every save and deletion of a provider's key, on the GUI thread. A check answers for the key of
// its own generation only: one that ends after the key was deleted or saved again changes nothing, also
// when its page has closed and another page did the deleting.
quint64& keyGeneration(const QString& provider) {
    // Static, so the counts outlive the pages. An unknown provider starts at 0, the value
    // operator[] inserts. A later insertion may move the entries, so the returned reference is for
    // immediate use.
    static QHash<QString, quint64> generations;
    return generations[provider];
}

} // namespace

ProviderKeyState::ProviderKeyState(ProviderType provider, ProviderServices services, QObject* parent)
    : QObject(parent), provider_(provider), services_(std::move(services)) {}

// All field changes go through here, so changed() is emitted once the whole group is written and a
// listener does not see half of it.
void ProviderKeyState::update(auto change) {
    change();
    Q_EMIT changed();
}

// An equal text emits nothing, so a listener that writes the text back on changed() ends the round
// here.
void ProviderKeyState::setApiKey(const QString& key) {
    if (key == apiKey_)
        return;
    update([&] { apiKey_ = key; });
}

bool ProviderKeyState::isSaveEnabled() const {
    return !isValidating_ && (ProviderType::Value(provider_) == ProviderType::custom || !apiKey_.isEmpty());
}

QString ProviderKeyState::saveTitle() const {
    return ProviderType::Value(provider_) == ProviderType::custom && apiKey_.isEmpty()
               ? QStringLiteral("Save & Test Connection")
               : QStringLiteral("Save & Verify");
}

QString ProviderKeyState::keyToSave(ProviderType provider, const QString& typed) {
    // Emptiness is tested before trimming. An empty custom field gives the marker, " k1 " gives
    // "k1", and a field of spaces gives an empty string, which saveKey() takes as nothing to save.
    if (typed.isEmpty() && ProviderType::Value(provider) == ProviderType::custom)
        return QLatin1String(KeychainManager::keylessMarker);
    return typed.trimmed();
}

void ProviderKeyState::checkStoredKey() {
    const QString raw = provider_.toRawValue();
    const QString flag = ProviderVerification::verifiedKey(raw);
    // The keyring is asked only for a provider marked as verified. Without the flag the stored
    // state is false, even if the vault holds a key.
    if (!services_.defaults.boolValue(flag)) {
        update([&] { hasStoredKey_ = false; });
        return;
    }
    UserDefaults* defaults = &services_.defaults;
    // The page may close before the vault answers. The guarded pointer is then null, while a stale
    // flag is still removed through the captured settings.
    QPointer<ProviderKeyState> self(this);
    services_.keychain.run([raw](KeychainManager& vault) { return vault.lookupAPIKey(raw); })
        .then(defaults,
              [self, defaults, flag](const std::expected<std::optional<QString>, SecretStoreError>& key) {
                  // The outer value tells whether the vault could be read, the inner one whether
                  // it held a key. A failed read and a missing key both give false here.
                  const bool stored = key && *key;
                  // Only a vault that was read and holds no key makes the flag stale; an unreadable one
                  // proves nothing.
                  if (key && !*key)
                      defaults->remove(flag);
                  if (self)
                      self->update([&] { self->hasStoredKey_ = stored; });
              });
}

void ProviderKeyState::saveKey() {
    const QString key = keyToSave(provider_, apiKey_);
    if (key.isEmpty())
        return;
    // Set before the vault is asked: from here on isSaveEnabled() is false and deleteKey() returns
    // at once, until one of the continuations below clears isValidating_.
    update([&] {
        isSaved_ = true;
        isValidating_ = true;
        apiKey_.clear();
    });
    // With this object as its context the timer dies with the page, so a page closed within the
    // 3000 ms gets no late call.
    QTimer::singleShot(savedNoticeMs, this, [this] { update([&] { isSaved_ = false; }); });

    const ProviderType provider = provider_;
    const QString raw = provider.toRawValue();
    // Copied because the continuations may run after this object is gone. The copy holds
    // references, so the services themselves must outlive the job.
    const ProviderServices services = services_;
    // Raised before the write is queued, which outdates any check still running for an earlier
    // key. For example, this save takes 1 and a new save on another page makes it 2: the check of
    // 1 then finds the counts unequal and leaves the flag alone.
    const quint64 generation = ++keyGeneration(raw);
    QPointer<ProviderKeyState> self(this);
    services_.keychain
        .run([raw, key](KeychainManager& vault) {
            // One locked write that stores nothing after a failed read, then the key read back.
            if (!vault.setAPIKey(raw, key))
                return false;
            const auto back = vault.lookupAPIKey(raw);
            // Success needs a readable vault, a key in it and the same text as was written.
            // Anything else counts as a failed save.
            return back && *back && **back == key;
        })
        .then(&services.defaults, [self, services, provider, raw, key, generation](bool stored) {
            // A key that was not stored is not sent to the provider, and the flag stays as it was.
            if (!stored) {
                if (self)
                    self->update([&] {
                        self->status_ = ValidationStatus::failure;
                        self->message_ = QLatin1String(saveFailedMessage);
                        self->isValidating_ = false;
                    });
                return;
            }
            if (self)
                self->update([&] {
                    self->status_ = ValidationStatus::validating;
                    self->message_.clear();
                });
            QFuture<ProviderKeyCheck> check;
            if (services.probe) {
                check = services.probe(provider, key);
            } else {
                // A future already finished with notChecked lets one continuation serve both
                // cases. The call to finish() matters: a promise destroyed unfinished cancels its
                // future, and the continuation would not run.
                QPromise<ProviderKeyCheck> none;
                none.start();
                none.addResult(ProviderKeyCheck::notChecked());
                none.finish();
                check = none.future();
            }
            UserDefaults* defaults = &services.defaults;
            NotificationCenter* center = &services.notifications;
            check.then(defaults,
                       [self, defaults, center, provider, raw, generation](const ProviderKeyCheck& result) {
                           // Flag and announcement now belong to the newer save or deletion, so
                           // this result is dropped. Only isValidating_ is cleared, or the page
                           // would stay blocked.
                           if (keyGeneration(raw) != generation) {
                               // The user moved on: the key checked is no longer the one stored.
                               if (self)
                                   self->update([&] { self->isValidating_ = false; });
                               return;
                           }
                           const QString flag = ProviderVerification::verifiedKey(raw);
                           ValidationStatus status = ValidationStatus::notChecked;
                           switch (result.outcome) {
                           case ProviderKeyCheck::Outcome::passed:
                               // Written before the announcement, so a listener that reads the
                               // flags in response finds the new state.
                               defaults->setValue(flag, true);
                               announce(*center, provider, "saved");
                               status = ValidationStatus::success;
                               break;
                           case ProviderKeyCheck::Outcome::failed:
                               // The rejected key stays in the vault, but without the flag
                               // ProviderStatuses::read() reports the provider as not configured.
                               defaults->remove(flag);
                               status = ValidationStatus::failure;
                               break;
                           case ProviderKeyCheck::Outcome::notChecked:
                               // A key nobody asked about is kept but never marked verified.
                               defaults->remove(flag);
                               break;
                           }
                           if (self)
                               self->update([&] {
                                   self->status_ = status;
                                   self->message_ = result.message;
                                   self->isValidating_ = false;
                               });
                       });
        });
}

void ProviderKeyState::deleteKey() {
    // Offered only when no check runs; a deletion asked for meanwhile would race the check's answer.
    if (isValidating_)
        return;
    const ProviderType provider = provider_;
    const QString raw = provider.toRawValue();
    // Raised before the vault answers, so a check started by another page cannot set the flag
    // again for a key that is being removed.
    ++keyGeneration(raw);
    UserDefaults* defaults = &services_.defaults;
    NotificationCenter* center = &services_.notifications;
    QPointer<ProviderKeyState> self(this);
    services_.keychain.run([raw](KeychainManager& vault) { return vault.deleteAPIKey(raw); })
        .then(defaults, [self, defaults, center, provider, raw](bool deleted) {
            if (!deleted) {
                // The key may still be there: flag, banner and stored state stay as they were.
                if (self)
                    self->update([&] {
                        self->status_ = ValidationStatus::failure;
                        self->message_ = QLatin1String(deleteFailedMessage);
                    });
                return;
            }
            // Flag first, then the fields, then the announcement: by the time listeners hear of
            // the deletion, settings and page agree.
            defaults->remove(ProviderVerification::verifiedKey(raw));
            if (self)
                self->update([&] {
                    self->hasStoredKey_ = false;
                    self->status_ = ValidationStatus::none;
                    self->message_.clear();
                });
            announce(*center, provider, "deleted");
        });
}

namespace ProviderStatuses {

Statuses read(const UserDefaults& defaults) {
    Statuses statuses;
    // Providers without a flag get an entry too, with the value false.
    for (ProviderType provider : ProviderType::allCases())
        statuses.insert(provider,
                        defaults.boolValue(ProviderVerification::verifiedKey(provider.toRawValue())));
    return statuses;
}

QFuture<QList<ProviderType>> restore(KeychainManager& keychain, UserDefaults& defaults) {
    UserDefaults* settings = &defaults;
    return keychain
        .run([](KeychainManager& vault) {
            // Done first and in the same job, so the loop below also finds the keys it has just
            // moved.
            vault.migrateLegacyKeys();
            QList<ProviderType> withKey;
            for (ProviderType provider : ProviderType::allCases()) {
                const auto key = vault.lookupAPIKey(provider.toRawValue());
                // A failed read and a missing key are both passed over. Flags are only set here
                // and not removed, so an unreadable vault costs no provider its flag.
                if (key && *key)
                    withKey.append(provider);
            }
            return withKey;
        })
        .then(settings, [settings](const QList<ProviderType>& withKey) {
            for (ProviderType provider : withKey)
                settings->setValue(ProviderVerification::verifiedKey(provider.toRawValue()), true);
            return withKey;
        });
}

} // namespace ProviderStatuses
