#pragma once

#include <QString>

// A request that ended without an HTTP reply: the connection, not the server, failed.
struct TransportError {
    enum class Kind {
        timedOut,
        cannotConnectToHost,
        cannotFindHost,
        networkConnectionLost,
        notConnectedToInternet,
        secureConnectionFailed,
        cancelled,
        badURL,
        badServerResponse,
        other,
    };

    Kind kind = Kind::other;

    QString description() const;

    bool operator==(const TransportError&) const = default;
};
