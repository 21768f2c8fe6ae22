#pragma once

#include "platform/DeviceIdentity.h"

#include <QByteArray>

// The machine identifier is derived from /etc/machine-id with an application-specific keyed hash (as
// systemd's sd_id128_get_machine_app_specific does), so the raw machine id never leaves the computer.
// The name is the pretty host name from /etc/machine-info, else the host name.
class LinuxDeviceIdentity final : public DeviceIdentity {
public:
    explicit LinuxDeviceIdentity(QString machineIdPath = QStringLiteral("/etc/machine-id"),
                                 QString machineInfoPath = QStringLiteral("/etc/machine-info"));

    std::optional<QString> machineIdentifier() const override;
    QString deviceName() const override;

    // The application-specific identifier for a 32-hex-digit machine id, or nothing for any other text.
    static std::optional<QString> appSpecificIdentifier(const QByteArray& machineId);

private:
    QString machineIdPath_;
    QString machineInfoPath_;
};
