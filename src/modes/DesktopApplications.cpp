/*
 * Indexes the desktop entries found in a list of folders and finds the one that belongs to a
 * running application or a display name. Lookups go through catalogue(), which returns the cached
 * index or has load() build it. A finished index is never altered: invalidate() only drops the
 * shared pointer, so a reader holding the old one can finish with it while the next lookup parses
 * anew. The mutex guards that pointer, not the parsing.
 */
#include "modes/DesktopApplications.h"

#include "platform/FrontmostApplication.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QStandardPaths>

DesktopApplications::DesktopApplications(QStringList folders, QObject* parent)
    : QObject(parent), folders_(folders.isEmpty() ? defaultFolders() : std::move(folders)),
      watcher_(new QFileSystemWatcher(this)) {
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &DesktopApplications::invalidate);
    watch();
}

DesktopApplications::~DesktopApplications() = default;

QStringList DesktopApplications::defaultFolders() {
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    const QString home = QDir::homePath();
    for (const QString& extra : {home + "/.local/share/flatpak/exports/share/applications",
                                 QStringLiteral("/var/lib/flatpak/exports/share/applications"),
                                 QStringLiteral("/var/lib/snapd/desktop/applications")}) {
        // The search path may already list these folders. Extra ones go last and so have the
        // lowest precedence in load().
        if (!folders.contains(extra))
            folders.append(extra);
    }
    return folders;
}

void DesktopApplications::watch() {
    for (const QString& folder : folders_) {
        // Folders that don't exist can't be watched, so they are skipped here and tried again on
        // each invalidate(). The second test keeps a repeated call from adding a path twice.
        if (QFileInfo(folder).isDir() && !watcher_->directories().contains(folder))
            watcher_->addPath(folder);
    }
}

void DesktopApplications::invalidate() {
    {
        const QMutexLocker lock(&mutex_);
        catalogue_.reset();
    }
    watch();
}

std::shared_ptr<const DesktopApplications::Catalogue> DesktopApplications::catalogue() const {
    {
        const QMutexLocker lock(&mutex_);
        if (catalogue_)
            return catalogue_;
    }
    // Parsing runs without the lock so that other readers aren't held up by disk access. Two
    // threads may therefore both parse; the first to store its result wins, and the other returns
    // that one too.
    auto loaded = load();
    const QMutexLocker lock(&mutex_);
    if (!catalogue_)
        catalogue_ = loaded;
    return catalogue_;
}

std::shared_ptr<const DesktopApplications::Catalogue> DesktopApplications::load() const {
    auto catalogue = std::make_shared<Catalogue>();
    QSet<QString> seenIds;
    for (const QString& folder : folders_) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below the folder with slashes turned into dashes:
            // "kde/editor.desktop" becomes "kde-editor".
            QString id = root.relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // An entry in an earlier folder hides the one of the same id in a later folder.
            if (seenIds.contains(id))
                continue;
            // Recorded before the entry is read, so a file that yields no entry still hides the
            // same id in later folders.
            seenIds.insert(id);
            std::optional<DesktopEntry> entry = readDesktopEntry(path, id);
            if (!entry)
                continue;
            // The position the entry will take once appended below; the hashes store it instead of
            // a copy.
            const qsizetype index = catalogue->entries.size();
            catalogue->byId.insert(id.toLower(), index);
            if (!entry->startupWMClass.isEmpty())
                catalogue->byWMClass.insert(entry->startupWMClass.toLower(), index);
            // For a program or display name shared by several entries the first one found is kept,
            // whereas a repeated window class points to the last.
            if (!entry->program.isEmpty() && !catalogue->byProgram.contains(entry->program))
                catalogue->byProgram.insert(entry->program, index);
            if (!catalogue->byName.contains(entry->name)) {
                catalogue->byName.insert(entry->name, index);
                catalogue->names.append(entry->name);
            }
            catalogue->entries.append(std::move(*entry));
        }
    }
    catalogue->names.sort();
    return catalogue;
}

std::optional<DesktopEntry> DesktopApplications::entryFor(const ApplicationInfo& application) const {
    // Holding the snapshot here keeps the entries alive through the lookups, even if invalidate()
    // runs meanwhile.
    const auto catalogue = this->catalogue();
    const auto at = [&catalogue](const QHash<QString, qsizetype>& index,
                                 const QString& key) -> std::optional<DesktopEntry> {
        if (key.isEmpty())
            return std::nullopt;
        const auto it = index.constFind(key);
        if (it == index.cend())
            return std::nullopt;
        return catalogue->entries.at(it.value());
    };
    QString kdeId = application.desktopFileName;
    if (kdeId.endsWith(QLatin1String(".desktop")))
        kdeId.chop(int(qstrlen(".desktop")));
    // The keys go from the most specific to the loosest, and the first hit ends the search. Ids
    // and window classes are stored in lower case, so the keys are lowered to match; program names
    // are compared as they are.
    for (const QString& id : {kdeId, application.applicationId, application.identifier, application.name}) {
        if (auto entry = at(catalogue->byId, id.toLower()))
            return entry;
    }
    for (const QString& wmClass : {application.name, application.identifier}) {
        if (auto entry = at(catalogue->byWMClass, wmClass.toLower()))
            return entry;
    }
    // An executable path of "/usr/bin/kate" is looked up as "kate".
    for (const QString& program :
         {QFileInfo(application.executablePath).fileName(), application.identifier}) {
        if (auto entry = at(catalogue->byProgram, program))
            return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopApplications::entryNamed(const QString& name) const {
    const auto catalogue = this->catalogue();
    const auto it = catalogue->byName.constFind(name);
    if (it == catalogue->byName.cend())
        return std::nullopt;
    return catalogue->entries.at(it.value());
}

QStringList DesktopApplications::names() const {
    return catalogue()->names;
}
