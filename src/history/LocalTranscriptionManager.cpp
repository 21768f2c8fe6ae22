#include "history/LocalTranscriptionManager.h"

#include "core/TranscriptionLog.h"
#include "core/WhenReady.h"
#include "history/HistoryStore.h"
#include "platform/Clock.h"
#include "platform/PrivateTemporaryFolder.h"
#include "storage/LocalStorageManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <utility>

namespace {

// The folder path with a trailing separator, in the form paths are compared in; empty when unknown.
QString folderPrefix(const QString& folder) {
    if (folder.isEmpty())
        return {};
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

LocalTranscriptionManager::LocalTranscriptionManager(HistoryStore& database,
                                                     LocalStorageManager& storageManager, Clock& clock,
                                                     QObject* parent)
    : QObject(parent), database_(database), storageManager_(storageManager), clock_(clock),
      model_(new HistoryListModel(clock, this)) {
    pool_.setMaxThreadCount(4);
    loadTranscriptions();
}

LocalTranscriptionManager::~LocalTranscriptionManager() {
    // The workers use the database and the recordings store, which may go away right after this.
    pool_.waitForDone();
}

bool LocalTranscriptionManager::isTemporaryRecording(const QString& path) const {
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const auto isUnder = [&](const QString& folder) {
        return !folder.isEmpty() &&
               (file.startsWith(folder) || (!canonical.isEmpty() && canonical.startsWith(folder)));
    };
    if (isUnder(folderPrefix(storageManager_.storageConfiguration().recordingsDirectory.toLocalFile())))
        return false;
    if (file.contains(QLatin1String("/tmp/")) || isUnder(folderPrefix(QDir::tempPath())))
        return true;
    const auto privateFolder = PrivateTemporaryFolder::path();
    return privateFolder && isUnder(folderPrefix(*privateFolder));
}

// MARK: Options

qsizetype LocalTranscriptionManager::count() const {
    return model_->history().size();
}

std::optional<LocalTranscription> LocalTranscriptionManager::newest() const {
    const HistoryIndex& history = model_->history();
    if (history.listOrder().empty())
        return std::nullopt;
    return history.record(history.listOrder().front());
}

QList<LocalTranscription> LocalTranscriptionManager::transcriptions() const {
    const HistoryIndex& history = model_->history();
    QList<LocalTranscription> records;
    records.reserve(history.size());
    for (int row : history.listOrder())
        records.append(history.record(row));
    return records;
}

QList<LocalTranscription> LocalTranscriptionManager::filteredTranscriptions() const {
    QList<LocalTranscription> records;
    records.reserve(model_->rowCount());
    for (int row = 0; row < model_->rowCount(); ++row)
        records.append(model_->record(row));
    return records;
}

void LocalTranscriptionManager::setSearchText(const QString& text) {
    if (text == query_.searchText)
        return;
    query_.searchText = text;
    Q_EMIT searchTextChanged(text);
    // Typing should not search on every key: the list follows once the text has rested.
    if (!searchDebounce_)
        searchDebounce_ = clock_.makeTimer([this] { refilter(); });
    searchDebounce_->start(searchDebounceMs);
}

void LocalTranscriptionManager::setSortOption(SortOption option) {
    if (option == query_.sortOption)
        return;
    query_.sortOption = option;
    Q_EMIT sortOptionChanged(option);
    refilter();
}

void LocalTranscriptionManager::setFilterOption(FilterOption option) {
    if (option == query_.filterOption)
        return;
    query_.filterOption = option;
    Q_EMIT filterOptionChanged(option);
    refilter();
}

void LocalTranscriptionManager::setSourceFilter(SourceFilter filter) {
    if (filter == query_.sourceFilter)
        return;
    query_.sourceFilter = filter;
    Q_EMIT sourceFilterChanged(filter);
    refilter();
}

void LocalTranscriptionManager::refilter() {
    model_->setQuery(query_);
    Q_EMIT filteredTranscriptionsChanged();
}

// MARK: Loading

void LocalTranscriptionManager::setPendingLoads(int count) {
    const bool was = isLoading();
    pendingLoads_ = count;
    if (was != isLoading())
        Q_EMIT isLoadingChanged(isLoading());
}

void LocalTranscriptionManager::releaseElsewhere(std::shared_ptr<HistoryIndex> index) {
    // Letting go of the last hold on a long history frees every entry in it, which takes milliseconds: the
    // workers do that instead of the GUI thread.
    if (index)
        pool_.start([index = std::move(index)]() mutable { index.reset(); });
}

void LocalTranscriptionManager::listChangedHere() {
    newestAcceptedLoad_ = loadsStarted_ + 1;
}

void LocalTranscriptionManager::loadTranscriptions() {
    const quint64 number = ++loadsStarted_;
    setPendingLoads(pendingLoads_ + 1);
    auto load = [&database = database_, known = model_->history().fingerprint()]() -> Loaded {
        auto rows = database.getAllTranscriptions();
        if (!rows)
            return std::unexpected(rows.error());
        // Each save and delete reloads; usually the table holds just what the list already does.
        if (HistoryIndex::fingerprint(*rows) == known)
            return nullptr;
        return std::make_shared<HistoryIndex>(std::move(*rows));
    };
    whenReady(this, QtConcurrent::run(&pool_, std::move(load)), [this, number](Loaded loaded) {
        setPendingLoads(pendingLoads_ - 1);
        if (!loaded) {
            qInfo().noquote() << "LocalTranscriptionManager: Error loading transcriptions: " +
                                     loaded.error().caseName();
            return;
        }
        // Loads may finish out of order; one that began before a newer result arrived is stale.
        if (number < newestAcceptedLoad_) {
            releaseElsewhere(std::move(*loaded));
            return;
        }
        newestAcceptedLoad_ = number;
        if (!*loaded)
            return;
        releaseElsewhere(model_->setHistory(std::move(*loaded)));
        Q_EMIT transcriptionsChanged();
        Q_EMIT filteredTranscriptionsChanged();
    });
}

// MARK: Saving and deleting

LocalTranscriptionManager::Saved LocalTranscriptionManager::keepAndStore(LocalTranscription record) {
    if (record.audioFileURL && isTemporaryRecording(record.audioFileURL->toLocalFile())) {
        const auto kept = storageManager_.saveAudioFile(*record.audioFileURL, record.duration, record.id);
        if (kept) {
            record.audioFileURL = *kept;
        } else {
            // The temporary file is overwritten by the next dictation: a row pointing at it would later play
            // someone else's words. Without a kept copy the entry has no audio.
            qInfo().noquote() << "LocalTranscriptionManager: Failed to save audio file: " +
                                     kept.error().description();
            record.audioFileURL.reset();
        }
    }
    Result stored = database_.saveTranscription(record);
    return {std::move(record), std::move(stored)};
}

namespace {

// A future that finishes when the returned promise is given its result, or cancelled when the promise goes
// away without one.
std::shared_ptr<QPromise<LocalTranscriptionManager::Result>> startedPromise() {
    auto promise = std::make_shared<QPromise<LocalTranscriptionManager::Result>>();
    promise->start();
    return promise;
}

void finish(QPromise<LocalTranscriptionManager::Result>& promise, LocalTranscriptionManager::Result result) {
    promise.addResult(std::move(result));
    promise.finish();
}

} // namespace

QFuture<LocalTranscriptionManager::Result>
LocalTranscriptionManager::saveTranscription(const LocalTranscription& record) {
    auto promise = startedPromise();
    whenReady(this, QtConcurrent::run(&pool_, [this, record] { return keepAndStore(record); }),
              [this, promise](Saved saved) {
                  if (saved.result) {
                      listChangedHere();
                      model_->store(saved.record);
                      Q_EMIT transcriptionsChanged();
                      Q_EMIT filteredTranscriptionsChanged();
                      loadTranscriptions();
                      Q_EMIT transcriptionSaved(saved.record);
                  }
                  finish(*promise, std::move(saved.result));
              });
    return promise->future();
}

QFuture<LocalTranscriptionManager::Result>
LocalTranscriptionManager::saveNewTranscription(const NewTranscription& transcription) {
    QFuture<Result> saved = saveTranscription(transcription.record(clock_.now()));
    // Whoever finished the transcription has moved on; a lost row is only worth a line in the log.
    whenReady(this, saved, [](const Result& result) {
        if (!result)
            qCDebug(lcTranscription) << "[LocalTranscriptionManager] History row not saved:"
                                     << result.error().description();
    });
    return saved;
}

QFuture<LocalTranscriptionManager::Result>
LocalTranscriptionManager::deleteTranscription(const LocalTranscription& record) {
    auto promise = startedPromise();
    auto remove = [this, record]() -> Result {
        Result removed = database_.deleteTranscription(record.id);
        if (removed && record.audioFileURL)
            storageManager_.deleteAudioFile(*record.audioFileURL, record.id);
        return removed;
    };
    whenReady(this, QtConcurrent::run(&pool_, std::move(remove)),
              [this, promise, id = record.id](Result removed) {
                  if (removed) {
                      listChangedHere();
                      model_->remove(id);
                      Q_EMIT transcriptionsChanged();
                      Q_EMIT filteredTranscriptionsChanged();
                      loadTranscriptions();
                  }
                  finish(*promise, std::move(removed));
              });
    return promise->future();
}

QFuture<LocalTranscriptionManager::Result>
LocalTranscriptionManager::deleteTranscriptions(const QList<LocalTranscription>& records) {
    auto promise = startedPromise();
    using Deleted = std::expected<std::shared_ptr<HistoryIndex>, DatabaseError>;
    QList<QUuid> ids;
    ids.reserve(records.size());
    for (const LocalTranscription& record : records)
        ids.append(record.id);
    // The completion keeps only the ids: the records go with the worker's task, so a long list is freed
    // there.
    auto remove = [this, records, ids]() -> Deleted {
        if (auto removed = database_.deleteTranscriptions(ids); !removed)
            return std::unexpected(removed.error());
        for (const LocalTranscription& record : records) {
            if (record.audioFileURL)
                storageManager_.deleteAudioFile(*record.audioFileURL, record.id);
        }
        // The list becomes what the table holds now, built here rather than row by row on the GUI thread.
        auto rows = database_.getAllTranscriptions();
        return rows ? std::make_shared<HistoryIndex>(std::move(*rows)) : nullptr;
    };
    whenReady(this, QtConcurrent::run(&pool_, std::move(remove)), [this, promise, ids](Deleted deleted) {
        if (!deleted) {
            finish(*promise, std::unexpected(deleted.error()));
            return;
        }
        listChangedHere();
        if (*deleted) {
            releaseElsewhere(model_->setHistory(std::move(*deleted)));
        } else {
            // The table could not be read back: take the rows out one by one and read it again later.
            for (const QUuid& id : ids)
                model_->remove(id);
            loadTranscriptions();
        }
        Q_EMIT transcriptionsChanged();
        Q_EMIT filteredTranscriptionsChanged();
        finish(*promise, {});
    });
    return promise->future();
}
