#include "history/LocalTranscriptionManager.h"

#include "platform/Clock.h"
#include "platform/PrivateTemporaryFolder.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

LocalTranscriptionManager& LocalTranscriptionManager::shared() {
    static LocalTranscriptionManager* manager = [] {
        auto* made = new LocalTranscriptionManager(LocalTranscriptionDatabase::shared(),
                                                   LocalStorageManager::shared(), Clock::system());
        // Whichever thread comes first, the manager belongs to the main thread.
        if (QCoreApplication* app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *manager;
}

LocalTranscriptionManager::LocalTranscriptionManager(LocalTranscriptionDatabase& database,
                                                     LocalStorageManager& storageManager, Clock& clock,
                                                     QObject* parent)
    : QObject(parent), database_(database), storageManager_(storageManager), clock_(clock) {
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
    const quint64 run = ++filterRuns_;
    const quint64 listVersion = listVersion_;
    QtConcurrent::run(&pool_,
                      [records = transcriptions_, index = index_, query = query_, now = clock_.now()] {
                          auto used = index ? index : std::make_shared<const HistoryIndex>(records);
                          return std::pair{used, used->apply(query, now)};
                      })
        .then(this, [this, run, listVersion](
                        std::pair<std::shared_ptr<const HistoryIndex>, QList<LocalTranscription>> computed) {
            if (listVersion == listVersion_ && !index_)
                index_ = computed.first;
            // A newer run was started meanwhile: its list, not this one, is the current one.
            if (run != filterRuns_) {
                releaseElsewhere(std::move(computed.second), std::move(computed.first));
                return;
            }
            releaseElsewhere(std::exchange(filtered_, std::move(computed.second)), std::move(computed.first));
            Q_EMIT filteredTranscriptionsChanged();
        });
}

// MARK: Loading

void LocalTranscriptionManager::setPendingLoads(int count) {
    const bool was = isLoading();
    pendingLoads_ = count;
    if (was != isLoading())
        Q_EMIT isLoadingChanged(isLoading());
}

void LocalTranscriptionManager::releaseElsewhere(QList<LocalTranscription> list,
                                                 std::shared_ptr<const HistoryIndex> index) {
    // Letting go of the last hold on a long history frees every entry in it, which takes milliseconds: the
    // workers do that instead of the GUI thread.
    pool_.start([list = std::move(list), index = std::move(index)]() mutable {
        list = {};
        index.reset();
    });
}

void LocalTranscriptionManager::setTranscriptions(QList<LocalTranscription> records) {
    releaseElsewhere(std::exchange(transcriptions_, std::move(records)), std::exchange(index_, nullptr));
    ++listVersion_;
    Q_EMIT transcriptionsChanged();
    refilter();
}

void LocalTranscriptionManager::listChangedHere() {
    newestAcceptedLoad_ = loadsStarted_ + 1;
}

void LocalTranscriptionManager::loadTranscriptions() {
    const quint64 number = ++loadsStarted_;
    setPendingLoads(pendingLoads_ + 1);
    QtConcurrent::run(&pool_, [&database = database_] {
        return database.getAllTranscriptions();
    }).then(this, [this, number](LocalTranscriptionDatabase::Result<QList<LocalTranscription>> rows) {
        setPendingLoads(pendingLoads_ - 1);
        if (!rows) {
            qInfo().noquote() << "LocalTranscriptionManager: Error loading transcriptions: " +
                                     rows.error().caseName();
            return;
        }
        // Loads may finish out of order; one that began before a newer result arrived is stale.
        if (number < newestAcceptedLoad_)
            return;
        newestAcceptedLoad_ = number;
        setTranscriptions(std::move(*rows));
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

QFuture<LocalTranscriptionManager::Result>
LocalTranscriptionManager::saveTranscription(const LocalTranscription& record) {
    return QtConcurrent::run(&pool_, [this, record] { return keepAndStore(record); })
        .then(this, [this](Saved saved) -> Result {
            if (!saved.result)
                return saved.result;
            QList<LocalTranscription> records = transcriptions_;
            const auto existing =
                std::find_if(records.begin(), records.end(),
                             [&](const LocalTranscription& r) { return r.id == saved.record.id; });
            if (existing != records.end())
                *existing = saved.record;
            else
                records.prepend(saved.record);
            listChangedHere();
            setTranscriptions(std::move(records));
            loadTranscriptions();
            Q_EMIT transcriptionSaved(saved.record);
            return {};
        });
}

QFuture<LocalTranscriptionManager::Result>
LocalTranscriptionManager::deleteTranscription(const LocalTranscription& record) {
    return QtConcurrent::run(&pool_,
                             [this, record]() -> Result {
                                 Result removed = database_.deleteTranscription(record.id);
                                 if (removed && record.audioFileURL)
                                     storageManager_.deleteAudioFile(*record.audioFileURL, record.id);
                                 return removed;
                             })
        .then(this, [this, id = record.id](Result removed) -> Result {
            if (!removed)
                return removed;
            QList<LocalTranscription> records = transcriptions_;
            records.removeIf([&](const LocalTranscription& r) { return r.id == id; });
            listChangedHere();
            setTranscriptions(std::move(records));
            loadTranscriptions();
            return {};
        });
}
