#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Builds zip archives in memory for tests: stored (uncompressed) entries, folders as "name/" entries.
class ZipBuilder {
public:
    ZipBuilder& file(const QString& path, const QByteArray& content);
    ZipBuilder& folder(const QString& path); // path without the trailing slash

    QByteArray bytes() const;

private:
    QList<QPair<QString, QByteArray>> entries_;
};
