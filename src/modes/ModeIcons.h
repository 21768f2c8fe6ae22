#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QUrl>

class DesktopApplications;
class HttpSession;

// Application icons by name, from the desktop entry's Icon= through the icon theme. Kept in memory for
// the life of the program; a name without an icon is looked up again on the next request. GUI thread.
class AppIconService : public QObject {
    Q_OBJECT
public:
    explicit AppIconService(DesktopApplications& applications, QObject* parent = nullptr);

    // The image a desktop entry's Icon= names: the file at a path, else the icon theme's icon of that name,
    // else a picture of that name in the shared pixmaps folders; null when there is none.
    static QIcon entryIcon(const QString& iconKey);
    // For an application without an image of its own: the theme's generic program icon, else a plain
    // window drawn in tint.
    static QIcon fallbackIcon(const QColor& tint);

    bool contains(const QString& appName) const { return cache_.contains(appName); }
    QIcon icon(const QString& appName) const { return cache_.value(appName); }
    void fetchIcon(const QString& appName);
    // The icon, asked for first when none is cached.
    QIcon requestIconIfMissing(const QString& appName);

Q_SIGNALS:
    void iconChanged(const QString& appName);

private:
    DesktopApplications& applications_;
    QHash<QString, QIcon> cache_;
};

// Website favicons by domain as given: the site's own three icon addresses and the public favicon service,
// fetched together; the last image to arrive is kept. One fetch per domain at a time. GUI thread.
class FaviconService : public QObject {
    Q_OBJECT
public:
    static constexpr int timeoutMs = 10000;
    static constexpr qsizetype maximumBytes = 1024 * 1024;

    // The build's favicon-by-domain service.
    static QUrl configuredServiceBase();

    // serviceBase: the favicon-by-domain service's scheme and host.
    FaviconService(HttpSession& session, QUrl serviceBase, QObject* parent = nullptr);

    static QString host(const QString& domain);
    QList<QUrl> addresses(const QString& domain) const;

    bool contains(const QString& domain) const { return cache_.contains(domain); }
    QPixmap favicon(const QString& domain) const { return cache_.value(domain); }
    void fetchFavicon(const QString& domain);
    QPixmap requestIconIfMissing(const QString& domain);

Q_SIGNALS:
    void faviconChanged(const QString& domain);

private:
    HttpSession& session_;
    QUrl serviceBase_;
    QHash<QString, QPixmap> cache_;
    QHash<QString, int> inFlight_; // requests still open per domain
};
