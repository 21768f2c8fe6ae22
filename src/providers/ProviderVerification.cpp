/*
 * Combines a stored flag with a keyring lookup to answer whether a provider is verified, once as a
 * blocking call and once as a future. Both test the flag first, so an unset flag costs no keyring
 * read.
 */
#include "providers/ProviderVerification.h"

#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"

#include <QPromise>

namespace ProviderVerification {

QString verifiedKey(const QString& providerId) {
    return QStringLiteral("corvellan_provider_verified_") + providerId;
}

bool isProviderVerified(const QString& providerId, KeychainManager& keychain, UserDefaults& defaults) {
    // Any key counts; its text is the provider settings' business.
    return defaults.boolValue(verifiedKey(providerId)) && keychain.getAPIKey(providerId).has_value();
}

QFuture<bool> checkProviderVerified(const QString& providerId, KeychainManager& keychain,
                                    UserDefaults& defaults) {
    if (!defaults.boolValue(verifiedKey(providerId))) {
        // Gives a future that is already finished, so the caller handles both paths alike.
        QPromise<bool> refused;
        refused.start();
        refused.addResult(false);
        refused.finish();
        return refused.future();
    }
    // The id is captured by value because the job can run after this call has returned.
    return keychain.run(
        [providerId](KeychainManager& vault) { return vault.getAPIKey(providerId).has_value(); });
}

} // namespace ProviderVerification
