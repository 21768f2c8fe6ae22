#pragma once

#include "platform/DesktopEntries.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileSystemWatcher;
struct ApplicationInfo;

// The applications the desktop lists: the entries of the XDG applications folders (flatpak and snap
// exports included) that its menus show, read as readDesktopEntry reads them. Parsed once on first use and
// again after a folder changed; readers get a consistent snapshot from any thread.
class DesktopApplications : public QObject {
    Q_OBJECT
public:
    // Folders in precedence order; empty means the desktop's usual folders.
    explicit DesktopApplications(QStringList folders = {}, QObject* parent = nullptr);
    ~DesktopApplications() override;

    static QStringList defaultFolders();

    // The entry of a running application: its desktop file names first, then its window class, then its
    // program.
    std::optional<DesktopEntry> entryFor(const ApplicationInfo& application) const;
    std::optional<DesktopEntry> entryNamed(const QString& name) const;
    // Every installed name once, sorted.
    QStringList names() const;

    // Drops what was parsed; the next read parses the folders again.
    void invalidate();

private:
    struct Catalogue {
        QList<DesktopEntry> entries;
        QHash<QString, qsizetype> byId;      // lower-case desktop id
        QHash<QString, qsizetype> byWMClass; // lower-case StartupWMClass
        QHash<QString, qsizetype> byProgram; // program file name
        QHash<QString, qsizetype> byName;    // display name
        QStringList names;
    };

    std::shared_ptr<const Catalogue> catalogue() const;
    std::shared_ptr<const Catalogue> load() const;
    void watch();

    QStringList folders_;
    QFileSystemWatcher* watcher_;
    mutable QMutex mutex_;
    mutable std::shared_ptr<const Catalogue> catalogue_;
};
