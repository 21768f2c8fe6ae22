/*
 * Runs folder walks and deletions on a one-thread pool and brings each result back through a
 * queued call, so the kept figures and flags change on this object's own thread. A finished
 * deletion starts a fresh walk.
 */
#include "settings/StorageUsageCache.h"

#include "storage/LocalStorageManager.h"

#include <QMetaObject>
#include <QPointer>

StorageUsageCache::StorageUsageCache(LocalStorageManager& storage, QObject* parent)
    : QObject(parent), storage_(storage) {
    worker_.setMaxThreadCount(1); // walks and deletions one after the other, in order
}

// The tasks hold a plain pointer to the storage manager, so they have to end before this object
// goes.
StorageUsageCache::~StorageUsageCache() {
    worker_.waitForDone();
}

// Waits for the worker only; queued results still need the event loop to arrive.
void StorageUsageCache::waitForDone() {
    worker_.waitForDone();
}

void StorageUsageCache::refresh() {
    // Two quick calls get 1 and 2; when the result of 1 arrives, generation_ is 2 and it is
    // dropped.
    const int generation = ++generation_;
    QPointer<StorageUsageCache> self(this);
    LocalStorageManager* storage = &storage_;
    worker_.start([self, storage, generation] {
        const StorageUsage usage = storage->getStorageUsage();
        QMetaObject::invokeMethod(
            self.data(),
            [self, usage, generation] {
                // A later walk answers for the later state.
                if (!self || generation != self->generation_)
                    return;
                self->usage_ = usage;
                Q_EMIT self->usageChanged();
            },
            Qt::QueuedConnection);
    });
}

void StorageUsageCache::deleteAllRecordings() {
    if (deleting_)
        return;
    deleting_ = true;
    Q_EMIT deletingChanged(true);
    QPointer<StorageUsageCache> self(this);
    LocalStorageManager* storage = &storage_;
    worker_.start([self, storage] {
        const bool spared = storage->cleanupAllRecordings();
        QMetaObject::invokeMethod(
            self.data(),
            [self, spared] {
                if (!self)
                    return;
                self->spared_ = spared;
                // Cleared before the signal, so a listener that asks isDeleting() already gets
                // false.
                self->deleting_ = false;
                Q_EMIT self->deletingChanged(false);
                self->refresh();
            },
            Qt::QueuedConnection);
    });
}
