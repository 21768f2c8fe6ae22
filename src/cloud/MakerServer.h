#pragma once

#include <QString>
#include <QUrl>

// The maker's server that receives the device ping and the usage reports. Its address is a build setting;
// while it is empty (or not an address we may send to) nothing is sent there at all.
class MakerServer {
public:
    // The address the build was configured with, once accepted; empty when none.
    static QUrl configuredAddress();

    // The address itself when it may receive reports: https, or http on the loopback host (a local test
    // server). Anything else is refused with a console line and gives an empty address.
    static QUrl accepted(const QUrl& address);

    // path (e.g. "/api/device/ping") appended to the address's own path, without query or fragment.
    static QUrl endpoint(const QUrl& address, const QString& path);
};
