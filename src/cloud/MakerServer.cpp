/*
 * Decides which server address may receive reports and builds the full request addresses from it.
 * A refused address becomes an empty one, which callers read as not configured.
 */
#include "cloud/MakerServer.h"

#include <QDebug>
#include <QHostAddress>

QUrl MakerServer::configuredAddress() {
    static const QUrl address = accepted(QUrl(QStringLiteral(CORVELLAN_SERVER_URL)));
    return address;
}

QUrl MakerServer::accepted(const QUrl& address) {
    if (address.isEmpty())
        return {};
    const QString scheme = address.scheme().toLower();
    const QHostAddress host(address.host());
    const bool loopback = address.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                          (!host.isNull() && host.isLoopback());
    if (address.isValid() && !address.host().isEmpty() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && loopback)))
        return address;
    qInfo().noquote() << "[MakerServer] ❌ Ignoring server address that is not https:"
                      << address.toDisplayString(QUrl::RemoveUserInfo);
    return {};
}

QUrl MakerServer::endpoint(const QUrl& address, const QString& path) {
    QUrl url = address;
    QString base = url.path();
    // Avoids a double slash: "/base/" plus "/api/device/ping" gives "/base/api/device/ping".
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}
