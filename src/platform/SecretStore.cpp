/*
 * Turns a keyring failure code into the fixed sentence a user reads; the keyring's own text in
 * detail is left out of it.
 */
#include "platform/SecretStore.h"

QString SecretStoreError::description() const {
    switch (code) {
    case Code::notFound:
        return QStringLiteral("The keyring has no such item.");
    case Code::accessDenied:
        return QStringLiteral("Access to the keyring was denied.");
    case Code::unavailable:
        return QStringLiteral(
            "No keyring is available. Start a Secret Service keyring such as GNOME Keyring or "
            "KWallet and unlock it.");
    case Code::timedOut:
        return QStringLiteral(
            "The keyring did not answer in time. It may be locked and waiting for a password.");
    case Code::wrongThread:
        return QStringLiteral("The keyring cannot be used from the main thread.");
    case Code::abandoned:
        return QStringLiteral("The keyring request was dropped because the program is quitting.");
    case Code::failed:
        return QStringLiteral(
            "The keyring could not complete the request. Make sure a Secret Service keyring "
            "such as GNOME Keyring or KWallet is running and unlocked.");
    }
    // Reached only when code holds a value outside the enumeration, because each enumerator
    // returns above. The caller then gets an empty sentence.
    return {};
}
