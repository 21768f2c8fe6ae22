#pragma once

#include "providers/ProviderType.h"

#include <QFuture>
#include <QString>

#include <functional>

// What asking a provider about a key came to.
struct ProviderKeyCheck {
    enum class Outcome { passed, failed, notChecked };

    Outcome outcome = Outcome::notChecked;
    QString message; // the reason of a failure, as the user reads it

    static ProviderKeyCheck passed() { return {Outcome::passed, {}}; }
    static ProviderKeyCheck failed(const QString& message) { return {Outcome::failed, message}; }
    static ProviderKeyCheck notChecked() { return {Outcome::notChecked, {}}; }

    bool operator==(const ProviderKeyCheck&) const = default;
};

// Sends one request with the key to the provider; the future finishes on any thread. The network clients
// live above this folder, so the application hands the probe in.
using ProviderKeyProbe = std::function<QFuture<ProviderKeyCheck>(ProviderType provider, const QString& key)>;
