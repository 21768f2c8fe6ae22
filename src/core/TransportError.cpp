/*
 * Turns the kind of a failed request into a fixed, untranslated English sentence that depends on
 * nothing else.
 */
#include "core/TransportError.h"

QString TransportError::description() const {
    // There is no default label, so a compiler that checks enum switches can warn when a new kind
    // has no case.
    switch (kind) {
    case Kind::timedOut:
        return QStringLiteral("The request timed out.");
    case Kind::cannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case Kind::cannotFindHost:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case Kind::networkConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case Kind::notConnectedToInternet:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Kind::secureConnectionFailed:
        return QStringLiteral("A secure connection to the server could not be made.");
    case Kind::cancelled:
        return QStringLiteral("The request was cancelled.");
    case Kind::badURL:
        return QStringLiteral("The address is not a valid URL.");
    case Kind::badServerResponse:
        return QStringLiteral("The server returned a reply that could not be read.");
    // Leaves the switch for the general sentence below, which also catches a value outside the
    // enumerators.
    case Kind::other:
        break;
    }
    return QStringLiteral("The network request failed.");
}
