#pragma once

#include "storage/StorageUsage.h"

#include <QObject>
#include <QThreadPool>

#include <optional>

class LocalStorageManager;

// The disk use of recordings and models for the Privacy & Storage page. Folder walks and deletions run on
// a worker; the last figures are kept, so the page shows them at once and updates when a walk ends.
class StorageUsageCache : public QObject {
    Q_OBJECT
public:
    explicit StorageUsageCache(LocalStorageManager& storage, QObject* parent = nullptr);
    ~StorageUsageCache() override;

    std::optional<StorageUsage> usage() const { return usage_; } // none before the first walk ended
    bool isDeleting() const { return deleting_; }
    // After a deletion: whether a running file transcription's working folder was spared.
    bool sparedWorkInProgress() const { return spared_; }

    void refresh();
    // Removes every recording's files (the history keeps its texts), then walks again.
    void deleteAllRecordings();
    void waitForDone(); // for tests and shut-down

Q_SIGNALS:
    void usageChanged();
    void deletingChanged(bool deleting);

private:
    LocalStorageManager& storage_;
    QThreadPool worker_;
    std::optional<StorageUsage> usage_;
    bool deleting_ = false;
    bool spared_ = false;
    int generation_ = 0;
};
