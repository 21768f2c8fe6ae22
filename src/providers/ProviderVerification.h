#pragma once

#include <QFuture>
#include <QString>

class KeychainManager;
class UserDefaults;

// Whether a provider's key was validated by the provider settings and is still in the keyring.
namespace ProviderVerification {

// The user default set when the provider's key was validated: "corvellan_provider_verified_<providerId>".
QString verifiedKey(const QString& providerId);

// True when the provider's flag is set and the keyring holds a key for it. The keyring is only read when
// the flag is set; that read blocks, so call this off the GUI thread.
bool isProviderVerified(const QString& providerId, KeychainManager& keychain, UserDefaults& defaults);

// The same answer without blocking: the flag is read now, the keyring on the vault's own thread.
QFuture<bool> checkProviderVerified(const QString& providerId, KeychainManager& keychain,
                                    UserDefaults& defaults);

} // namespace ProviderVerification
