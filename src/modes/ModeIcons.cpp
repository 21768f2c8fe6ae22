/*
 * Finds small pictures for applications and websites and keeps them in memory, keyed by the exact
 * string the caller passed. Both services work alike: a request starts a fetch when the cache has
 * no entry, returns whatever the cache then holds, and a signal announces each stored image so
 * that listeners can ask again. Application icons are resolved within the call itself, while
 * favicons depend on HTTP replies and so usually arrive by signal.
 */
#include "modes/ModeIcons.h"

#include "cloud/HttpSession.h"
#include "core/WhenReady.h"
#include "modes/DesktopApplications.h"
#include "platform/Icons.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrlQuery>

AppIconService::AppIconService(DesktopApplications& applications, QObject* parent)
    : QObject(parent), applications_(applications) {}

namespace {

// An icon that really holds an image: a theme lookup that found nothing still gives a non-null icon.
bool hasImage(const QIcon& icon) {
    return !icon.isNull() && !icon.pixmap(QSize(32, 32)).isNull();
}

// The file check comes first because a QIcon built from a path that does not exist is still
// non-null. A file that cannot be decoded also ends as a null icon, so callers need to test only
// isNull().
QIcon iconFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return {};
    const QIcon icon(path);
    return hasImage(icon) ? icon : QIcon();
}

} // namespace

QIcon AppIconService::entryIcon(const QString& iconKey) {
    if (iconKey.isEmpty())
        return {};
    // An absolute path is final: if its file is missing or holds no image, neither the theme nor
    // the pixmaps folders are tried.
    if (QFileInfo(iconKey).isAbsolute())
        return iconFile(iconKey);
    if (const QIcon themed = QIcon::fromTheme(iconKey); hasImage(themed))
        return themed;
    // Older entries name a picture of the shared pixmaps folder, with or without its extension.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QDir pixmaps(data + QStringLiteral("/pixmaps"));
        // The bare name goes first, so a key that carries its extension, such as "foo.png", is
        // found before "foo.png.png" is tried.
        for (const char* suffix : {"", ".png", ".svg", ".xpm"}) {
            if (const QIcon icon = iconFile(pixmaps.filePath(iconKey + QLatin1String(suffix)));
                !icon.isNull())
                return icon;
        }
    }
    return {};
}

QIcon AppIconService::fallbackIcon(const QColor& tint) {
    if (const QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable")); hasImage(themed))
        return themed;
    return Icons::icon(QStringLiteral("app.window"), tint);
}

void AppIconService::fetchIcon(const QString& appName) {
    const std::optional<DesktopEntry> entry = applications_.entryNamed(appName);
    if (!entry)
        return;
    const QIcon icon = entryIcon(entry->icon);
    if (icon.isNull())
        return;
    // Stored before the signal goes out, so a slot that asks for the icon finds it and starts no
    // second fetch.
    cache_.insert(appName, icon);
    Q_EMIT iconChanged(appName);
}

QIcon AppIconService::requestIconIfMissing(const QString& appName) {
    if (!cache_.contains(appName))
        fetchIcon(appName);
    return cache_.value(appName);
}

QUrl FaviconService::configuredServiceBase() {
    return QUrl(QStringLiteral(CORVELLAN_FAVICON_SERVICE_URL));
}

FaviconService::FaviconService(HttpSession& session, QUrl serviceBase, QObject* parent)
    : QObject(parent), session_(session), serviceBase_(std::move(serviceBase)) {}

QString FaviconService::host(const QString& domain) {
    QString host = domain;
    host.remove(QStringLiteral("https://"));
    host.remove(QStringLiteral("http://"));
    host.remove(QStringLiteral("www."));
    return host.section(QLatin1Char('/'), 0, 0);
}

QList<QUrl> FaviconService::addresses(const QString& domain) const {
    const QString site = host(domain);
    QList<QUrl> urls;
    // StrictMode leaves a malformed address invalid instead of repairing it, and fetchFavicon
    // skips invalid ones.
    for (const char* path : {"/favicon.ico", "/apple-touch-icon.png", "/apple-touch-icon-precomposed.png"})
        urls.append(QUrl(QStringLiteral("https://") + site + QLatin1String(path), QUrl::StrictMode));
    if (serviceBase_.isValid() && !serviceBase_.isEmpty()) {
        QUrl service = serviceBase_;
        service.setPath(QStringLiteral("/s2/favicons"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("domain"), site);
        query.addQueryItem(QStringLiteral("sz"), QStringLiteral("32"));
        service.setQuery(query);
        urls.append(service);
    }
    return urls;
}

void FaviconService::fetchFavicon(const QString& domain) {
    if (inFlight_.value(domain) > 0)
        return;
    for (const QUrl& url : addresses(domain)) {
        if (!url.isValid() || url.host().isEmpty())
            continue;
        HttpRequest request;
        request.method = "GET";
        request.url = url;
        request.timeoutMs = timeoutMs;
        request.overallTimeoutMs = timeoutMs;
        // Counted before the callback is attached, so each decrement has its increment.
        ++inFlight_[domain];
        whenReady(this, session_.send(request), [this, domain](const HttpSession::Result& reply) {
            // The count drops before the reply is judged, so failed, empty and oversized replies
            // release the domain too. At zero the entry goes, and the domain can be fetched again.
            if (--inFlight_[domain] <= 0)
                inFlight_.remove(domain);
            if (!reply || reply->body.isEmpty() || reply->body.size() > maximumBytes)
                return;
            QPixmap image;
            if (!image.loadFromData(reply->body))
                return;
            // Each usable reply replaces the one before and signals again, so one fetch can emit
            // up to four times.
            cache_.insert(domain, image);
            Q_EMIT faviconChanged(domain);
        });
    }
}

QPixmap FaviconService::requestIconIfMissing(const QString& domain) {
    if (!cache_.contains(domain))
        fetchFavicon(domain);
    return cache_.value(domain);
}
