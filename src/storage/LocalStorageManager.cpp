/*
 * Keeps the storage settings, copies recordings into the recordings folder, deletes them again,
 * and measures and cleans that folder. The constructor loads the stored settings but holds both
 * folders at their defaults, and setStorageConfiguration keeps them there too. After that the
 * methods work on a copy of configuration_ taken under mutex_, so no lock is held during file
 * work. Timed cleanups go from cleanupTimer_ through scheduleCleanup to the one-thread
 * cleanupQueue_, while the direct cleanup calls run on the caller's thread.
 */
#include "storage/LocalStorageManager.h"

#include "core/StoredValue.h"
#include "platform/Clock.h"
#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/FolderUsage.h"
#include "storage/RecordingsCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace {

constexpr int cleanupIntervalMs = 3600 * 1000;

// Top-level entries of the recordings folder, hidden ones excluded; nothing when it cannot be listed.
std::optional<QFileInfoList> topLevelEntries(const QString& folder) {
    const QDir dir(folder);
    // QDir lists a missing folder as an empty one, so existence is tested to tell the two apart.
    if (!dir.exists())
        return std::nullopt;
    // System adds broken links, sockets and the like, which AllEntries leaves out. Hidden is not
    // given, so names that start with a dot are skipped.
    return dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Removes a file, a link or a whole folder; a link is removed itself, never what it points to.
std::optional<QString> removeEntry(const QFileInfo& entry) {
    // isDir() follows links and is true for a link to a folder as well; without the second test
    // the contents of the linked folder would be removed.
    if (entry.isDir() && !entry.isSymLink()) {
        if (!QDir(entry.absoluteFilePath()).removeRecursively())
            return QString("could not remove the folder %1").arg(entry.absoluteFilePath());
        return std::nullopt;
    }
    QFile file(entry.absoluteFilePath());
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace

LocalStorageManager::LocalStorageManager(DatabaseManager& database, Clock& clock, UserDefaults& defaults,
                                         QObject* parent)
    : QObject(parent), store_(database), clock_(clock), defaults_(defaults),
      configuration_(LocalStorageConfiguration::defaults()) {
    createDirectories();

    const auto stored = store_.getStorageConfiguration();
    if (stored && *stored) {
        LocalStorageConfiguration loaded = **stored;
        if (loaded.recordingsDirectory != configuration_.recordingsDirectory ||
            loaded.modelsDirectory != configuration_.modelsDirectory) {
            qWarning().noquote() << "[LocalStorageManager] Ignoring stored folders outside ~/.corvellan:"
                                 << loaded.recordingsDirectory.toLocalFile()
                                 << loaded.modelsDirectory.toLocalFile();
        }
        // Only the folders are replaced: a stored age of 86400 seconds with a different folder
        // keeps its age and gets the default folder.
        loaded.recordingsDirectory = configuration_.recordingsDirectory;
        loaded.modelsDirectory = configuration_.modelsDirectory;
        configuration_ = loaded;
    } else {
        store_.saveStorageConfiguration(configuration_); // a failure leaves the defaults in force
    }

    // With one thread, queued cleanups run one after another and never walk the folder side by
    // side.
    cleanupQueue_.setMaxThreadCount(1);
    // The timer has to exist before followAutoDelete runs, since that uses it without a null
    // check.
    cleanupTimer_ = clock_.makeTimer([this] { scheduleCleanup(); }, true);
    followAutoDelete();
    connect(&defaults_, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(RecordingsCleanup::autoDeleteKey))
            followAutoDelete();
    });
}

// A running timer is not started again, so writing the switch as on once more 50 minutes into the
// hour leaves the next tick 10 minutes away.
void LocalStorageManager::followAutoDelete() {
    // The hourly timer runs only while the user's switch is on.
    if (!RecordingsCleanup::isOn(defaults_))
        cleanupTimer_->stop();
    else if (!cleanupTimer_->isActive())
        cleanupTimer_->start(cleanupIntervalMs);
}

LocalStorageManager::~LocalStorageManager() {
    // Blocks until the running and the queued cleanups have finished, which can take as long as
    // their removals do.
    cleanupQueue_.waitForDone();
}

LocalStorageConfiguration LocalStorageManager::storageConfiguration() const {
    QMutexLocker lock(&mutex_);
    return configuration_;
}

// The folders in the argument are ignored. The new settings are in force before they are stored,
// so a failed write is only logged: they hold for this run and the change is still announced.
void LocalStorageManager::setStorageConfiguration(const LocalStorageConfiguration& configuration) {
    LocalStorageConfiguration kept = configuration;
    {
        QMutexLocker lock(&mutex_);
        kept.recordingsDirectory = configuration_.recordingsDirectory;
        kept.modelsDirectory = configuration_.modelsDirectory;
        configuration_ = kept;
    }
    // The lock is released by now, so the database write does not hold up readers, and a slot that
    // calls storageConfiguration() on this thread does not deadlock on the mutex.
    if (const auto saved = store_.saveStorageConfiguration(kept); !saved)
        qWarning().noquote() << "[LocalStorageManager] Could not store the storage settings:"
                             << saved.error().description();
    Q_EMIT storageConfigurationChanged();
}

void LocalStorageManager::scheduleCleanup() {
    // The hourly tick only queues the work; the walk and the removals run off the GUI thread. The time is
    // taken here, on the clock's own thread.
    const auto cutoff = RecordingsCleanup::cutoff(defaults_, clock_.now());
    if (!cutoff)
        return;
    const QString folder = storageConfiguration().recordingsDirectory.toLocalFile();
    // The job holds its own copies of the folder and the cutoff and touches neither this object
    // nor the mutex; later changes do not affect a job already queued.
    cleanupQueue_.start(
        [folder, cutoff = *cutoff] { RecordingsCleanup::removeEntriesCreatedBefore(folder, cutoff); });
}

void LocalStorageManager::createDirectories() {
    const LocalStorageConfiguration configuration = storageConfiguration();
    for (const QUrl& folder : {configuration.recordingsDirectory, configuration.modelsDirectory}) {
        if (auto made = PrivateFiles::makeFolder(folder.toLocalFile()); !made) {
            qWarning().noquote() << "LocalStorageManager: Error creating directories:" << made.error();
            return;
        }
    }
}

// Walks both folders on every call, so its cost grows with their contents. The counts differ in
// kind: recordings are counted as files at any depth, models as visible top-level entries. A model
// folder with five files is one model, while a recording folder with two files counts as two.
StorageUsage LocalStorageManager::getStorageUsage() const {
    const LocalStorageConfiguration configuration = storageConfiguration();
    StorageUsage usage;
    const FolderUsage recordings = folderUsage(configuration.recordingsDirectory.toLocalFile());
    usage.recordingsSize = recordings.bytes;
    usage.recordingsCount = recordings.files;
    usage.modelsSize = folderUsage(configuration.modelsDirectory.toLocalFile()).bytes;
    const QDir models(configuration.modelsDirectory.toLocalFile());
    if (models.exists())
        usage.modelsCount =
            int(models.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    usage.totalSize = usage.recordingsSize + usage.modelsSize;
    return usage;
}

// With a record id the copy becomes <id>/audio.wav, without one <new UUID>.wav directly in the
// recordings folder. deleteAudioFile relies on this layout to decide whether a whole folder goes.
// The source file stays where it is.
std::expected<QUrl, StorageError> LocalStorageManager::saveAudioFile(const QUrl& source, double duration,
                                                                     const std::optional<QUuid>& recordId) {
    Q_UNUSED(duration);
    const LocalStorageConfiguration configuration = storageConfiguration();
    // Checked before any folder is made, so a refused save leaves nothing behind.
    if (!configuration.saveAudioFiles)
        return std::unexpected(StorageError::audioSavingDisabled);

    const QDir recordings(configuration.recordingsDirectory.toLocalFile());
    QString folder = recordings.path();
    QString destination;
    if (recordId) {
        folder = recordings.filePath(StoredValue::uuidText(*recordId));
        destination = QDir(folder).filePath("audio.wav");
    } else {
        destination = recordings.filePath(StoredValue::uuidText(QUuid::createUuid()) + ".wav");
    }
    if (auto made = PrivateFiles::makeFolder(folder); !made)
        return std::unexpected(StorageError::fileSystemError(made.error()));

    // Saving a kept recording again must not remove it to make room for itself.
    const QString sourcePath = QFileInfo(source.toLocalFile()).canonicalFilePath();
    // The canonical path of a missing file is empty. Without the first test, a missing source and
    // a destination not yet made would compare equal and be reported as saved.
    if (!sourcePath.isEmpty() && sourcePath == QFileInfo(destination).canonicalFilePath())
        return QUrl::fromLocalFile(destination);

    // QFile::copy does not overwrite, so an earlier recording under the same id has to go first.
    QFile existing(destination);
    if (existing.exists() && !existing.remove())
        return std::unexpected(StorageError::fileSystemError(existing.errorString()));

    QFile original(source.toLocalFile());
    if (!original.copy(destination))
        return std::unexpected(StorageError::fileSystemError(original.errorString()));

    // A copy keeps the source's mode; the recording is the user's alone whatever that was.
    QFile copy(destination);
    // The order matters: a copy of a read-only source can be opened for writing only once the
    // owner has the right to, and setFileTime needs an open file. The modification time becomes
    // the time of saving.
    if (!copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !copy.open(QIODevice::ReadWrite) ||
        !copy.setFileTime(QDateTime::currentDateTime(), QFile::FileModificationTime))
        return std::unexpected(StorageError::fileSystemError(copy.errorString()));
    return QUrl::fromLocalFile(destination);
}

void LocalStorageManager::deleteAudioFile(const QUrl& file, const std::optional<QUuid>& recordId) {
    // exists() follows links and is false for a broken one; the link test lets that link still be
    // deleted. A file already gone is no error.
    const QFileInfo info(file.toLocalFile());
    if (!info.exists() && !info.isSymLink())
        return;

    // Stored paths are compared in canonical form (links and ".." resolved) with the recordings folder.
    // The file's own name is kept so a link is removed itself, never what it points to.
    const QString root =
        QFileInfo(storageConfiguration().recordingsDirectory.toLocalFile()).canonicalFilePath();
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString path = QDir(parent).filePath(info.fileName());
    const QString parentName = QFileInfo(parent).fileName();
    // Decides whether the file's folder is removed with it. The folder must lie directly in the
    // recordings folder and be named by the given record's id, or by any UUID when no id is given.
    // For <id>/audio.wav the whole <id> folder goes; for <id>.wav the parent is the recordings
    // folder itself, so only the file goes.
    const bool ownFolder =
        QFileInfo(parent).absolutePath() == root &&
        (recordId ? parentName.compare(StoredValue::uuidText(*recordId), Qt::CaseInsensitive) == 0
                  : StoredValue::parseUuid(parentName).has_value());

    std::optional<QString> failure;
    // The added slash keeps a sibling such as "recordings-old" from passing as a folder inside
    // "recordings". An empty root must be refused first, because the prefix would then be "/" and
    // match every absolute path.
    if (root.isEmpty() || parent.isEmpty() || !(parent == root || parent.startsWith(root + '/')) ||
        (info.isDir() && !info.isSymLink())) {
        qWarning().noquote() << "[LocalStorageManager] Not deleting" << info.absoluteFilePath()
                             << "because it is not a recording in the recordings folder";
        return;
    }
    if (ownFolder)
        failure = removeEntry(QFileInfo(parent));
    else
        failure = removeEntry(QFileInfo(path));
    if (failure)
        qWarning().noquote() << "LocalStorageManager: Error deleting audio file: " + *failure;
}

// Applies the same cutoff as the hourly cleanup, but the removals are finished when it returns.
void LocalStorageManager::cleanupOldRecordings() {
    if (const auto cutoff = RecordingsCleanup::cutoff(defaults_, clock_.now()))
        RecordingsCleanup::removeEntriesCreatedBefore(
            storageConfiguration().recordingsDirectory.toLocalFile(), *cutoff);
}

// True means that the temporary folder was left because it is in use; it does not tell whether
// everything else was removed. False is also the answer when the folder cannot be listed.
bool LocalStorageManager::cleanupAllRecordings() {
    const auto entries = topLevelEntries(storageConfiguration().recordingsDirectory.toLocalFile());
    if (!entries) {
        qWarning().noquote()
            << "LocalStorageManager: Error cleaning up recordings: the recordings folder cannot be listed";
        return false;
    }
    bool spared = false;
    for (const QFileInfo& entry : *entries) {
        // A running file transcription keeps its converted audio there.
        if (entry.fileName() == QLatin1String(RecordingsCleanup::tempFolderName) &&
            RecordingsCleanup::TempInUse::held()) {
            spared = true;
            continue;
        }
        // The first failure ends the run: entries are taken in name order, so those before it are
        // gone and those after it remain.
        if (const auto failure = removeEntry(entry)) {
            qWarning().noquote() << "LocalStorageManager: Error cleaning up recordings: " + *failure;
            return spared;
        }
    }
    return spared;
}
