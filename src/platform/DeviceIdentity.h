#pragma once

#include <QString>

#include <optional>

// Who this computer is, for usage reports: an identifier that is stable across runs but specific to this
// program, so it cannot be matched with what other programs report, and the name the user gave it.
class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;

    // An upper-case canonical UUID, or nothing when the system has no usable machine identifier.
    virtual std::optional<QString> machineIdentifier() const = 0;
    // The computer's user-visible name; empty when the system reports none.
    virtual QString deviceName() const = 0;

    static DeviceIdentity& system();
};
