/*
 * Answers identity queries from two public members that a test can overwrite at any time, starting
 * with a UUID-shaped identifier.
 */
#pragma once

#include "platform/DeviceIdentity.h"

// A computer whose identity the test chooses.
class FixedDeviceIdentity final : public DeviceIdentity {
public:
    std::optional<QString> machineIdentifier() const override { return machine; }
    QString deviceName() const override { return name; }

    std::optional<QString> machine = QStringLiteral("0D3C2B1A-9F8E-4D7C-A6B5-112233445566");
    QString name = QStringLiteral("studio-desk");
};
