#pragma once

#include "storage/LocalStorageConfiguration.h"
#include "storage/StorageConfigurationStore.h"
#include "storage/StorageError.h"
#include "storage/StorageUsage.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class DatabaseManager;
class UserDefaults;

// The recordings and models folders: where they are, how much they hold, keeping a finished recording for
// a history entry, deleting it again, and removing old recordings every hour while "Auto-delete old
// recordings" is on (the rule of RecordingsCleanup, the same as at launch).
// The recordings folder holds one folder per kept recording, named by the entry's upper-case UUID, with
// audio.wav inside. File operations run on the caller's thread; the configuration is readable from any.
class LocalStorageManager : public QObject {
    Q_OBJECT
public:
    // Loads the stored configuration (storing the defaults when there is none), makes the folders and
    // runs the hourly clean-up while the user's switch is on.
    LocalStorageManager(DatabaseManager& database, Clock& clock, UserDefaults& defaults,
                        QObject* parent = nullptr);
    ~LocalStorageManager() override;

    LocalStorageConfiguration storageConfiguration() const;
    // Stores and publishes retention, clean-up and keep-audio choices. The folders always stay the
    // program's own under ~/.corvellan: everything the clean-ups delete is confined to them.
    void setStorageConfiguration(const LocalStorageConfiguration& configuration);

    void createDirectories();
    StorageUsage getStorageUsage() const;

    // Copies source into the recordings folder: recordings/<ID>/audio.wav with an identifier, else
    // recordings/<new UUID>.wav. The source stays. The duration does not affect the operation.
    std::expected<QUrl, StorageError> saveAudioFile(const QUrl& source, double duration,
                                                    const std::optional<QUuid>& recordId);

    // Deletes a stored recording: a file directly in the recordings folder, or the entry's own folder.
    // Nothing outside the recordings folder is touched. Failures are logged, never reported.
    void deleteAudioFile(const QUrl& file, const std::optional<QUuid>& recordId = std::nullopt);

    // Removes the recordings older than the user's retention (while automatic deletion is on), or all of
    // them. Hidden entries stay; the old ones' clean-up also leaves the temp folder.
    void cleanupOldRecordings();
    // True when the temp folder was spared because a file transcription works in it.
    bool cleanupAllRecordings();

Q_SIGNALS:
    void storageConfigurationChanged();

private:
    void scheduleCleanup();
    void followAutoDelete();

    StorageConfigurationStore store_;
    Clock& clock_;
    UserDefaults& defaults_;
    mutable QMutex mutex_;
    LocalStorageConfiguration configuration_;
    std::unique_ptr<ClockTimer> cleanupTimer_;
    QThreadPool cleanupQueue_; // one clean-up at a time, off the GUI thread
};
