#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileSystemWatcher;
struct ApplicationInfo;

// One installed application as its .desktop entry describes it.
struct DesktopEntry {
    QString desktopId;      // file name without ".desktop", sub-folders joined with "-"
    QString name;           // Name as the desktop shows it (the user's language when the entry has it)
    QString icon;           // Icon=: a theme name or an absolute path
    QString startupWMClass; // StartupWMClass=
    QString program;        // the file name of Exec's program

    bool operator==(const DesktopEntry&) const = default;
};

// The applications the desktop lists: the visible Type=Application entries in the XDG applications
// folders (flatpak and snap exports included). Parsed once on first use and again after a folder changed;
// readers get a consistent snapshot from any thread.
class DesktopApplications : public QObject {
    Q_OBJECT
public:
    static DesktopApplications& shared();

    // Folders in precedence order; empty means the desktop's usual folders.
    explicit DesktopApplications(QStringList folders = {}, QObject* parent = nullptr);
    ~DesktopApplications() override;

    static QStringList defaultFolders();
    // Nothing for an entry that is hidden, not an application or not a desktop entry at all.
    static std::optional<DesktopEntry> parseEntry(const QString& path, const QString& desktopId);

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
