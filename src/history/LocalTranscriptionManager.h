#pragma once

#include "history/HistoryIndex.h"
#include "history/HistoryListModel.h"
#include "history/HistoryQuery.h"
#include "history/LocalTranscription.h"
#include "history/NewTranscription.h"
#include "storage/DatabaseError.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <expected>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class LocalStorageManager;
class HistoryStore;

// The history in memory: every row of local_transcriptions, newest first, and the list the history screen
// shows, narrowed by a search text and two filters and put in order. Saving and deleting go through here so
// the recording, the row and the list stay together. Belongs to the main thread; the database reads, the
// file work and the building of the search index run on worker threads and come back queued. Searching,
// filtering and sorting answer at once on the main thread from the index's ready orders.
class LocalTranscriptionManager : public QObject {
    Q_OBJECT
public:
    static constexpr int searchDebounceMs = 300;

    // Starts the first load at once.
    LocalTranscriptionManager(HistoryStore& database, LocalStorageManager& storageManager, Clock& clock,
                              QObject* parent = nullptr);
    ~LocalTranscriptionManager() override;

    // The visible history for views. It follows option changes at once and search changes once the text
    // has rested for searchDebounceMs; a save or delete changes at most the entry's own row.
    HistoryListModel& listModel() { return *model_; }
    const HistoryListModel& listModel() const { return *model_; }

    // Copies of every entry (newest first) and of the visible ones, for callers that want plain lists.
    QList<LocalTranscription> transcriptions() const;
    QList<LocalTranscription> filteredTranscriptions() const;
    // Without copying the list: how many entries there are, and the newest.
    qsizetype count() const;
    std::optional<LocalTranscription> newest() const;
    bool isLoading() const { return pendingLoads_ > 0; }

    QString searchText() const { return query_.searchText; }
    SortOption sortOption() const { return query_.sortOption; }
    FilterOption filterOption() const { return query_.filterOption; }
    SourceFilter sourceFilter() const { return query_.sourceFilter; }
    void setSearchText(const QString& text);
    void setSortOption(SortOption option);
    void setFilterOption(FilterOption option);
    void setSourceFilter(SourceFilter filter);

    using Result = std::expected<void, DatabaseError>;

    // Keeps a recording that lies in a temporary folder in the recordings folder, then inserts or replaces
    // the row. When the recording cannot be kept the row is stored without audio. The future finishes
    // after the list was updated and transcriptionSaved() was sent; a failed insert leaves the list alone
    // and sends nothing.
    QFuture<Result> saveTranscription(const LocalTranscription& record);
    // The door of every finished dictation and transcribed file: makes the new entry's row, now, and saves
    // it as saveTranscription does.
    QFuture<Result> saveNewTranscription(const NewTranscription& transcription);

    // Deletes the row, then its kept recording. A failed delete leaves recording and list alone.
    QFuture<Result> deleteTranscription(const LocalTranscription& record);

    // Deletes every listed row in one statement, then their kept recordings, and shows the table as it is
    // then, in one change of the list. A failed delete leaves recordings and list alone.
    QFuture<Result> deleteTranscriptions(const QList<LocalTranscription>& records);

    // Rereads the whole table off the GUI thread. A result with the same entries as the list is dropped,
    // so the reload that follows each save and delete costs the views nothing.
    void loadTranscriptions();

    // Whether path lies in one of the folders where finished recordings wait before they are kept (and not
    // already in the recordings folder).
    bool isTemporaryRecording(const QString& path) const;

Q_SIGNALS:
    // A row was stored and the list holds it (with its kept recording's address).
    void transcriptionSaved(const LocalTranscription& record);
    void transcriptionsChanged();
    void isLoadingChanged(bool loading);
    void filteredTranscriptionsChanged();
    void searchTextChanged(const QString& text);
    void sortOptionChanged(SortOption option);
    void filterOptionChanged(FilterOption option);
    void sourceFilterChanged(SourceFilter filter);

private:
    struct Saved {
        LocalTranscription record;
        Result result;
    };
    // A finished load: a new index, or none when the table held what the list holds.
    using Loaded = std::expected<std::shared_ptr<HistoryIndex>, DatabaseError>;

    Saved keepAndStore(LocalTranscription record);
    void listChangedHere(); // a save or delete changed the list: loads started before it are stale
    void refilter();
    void setPendingLoads(int count);
    void releaseElsewhere(std::shared_ptr<HistoryIndex> index);

    HistoryStore& database_;
    LocalStorageManager& storageManager_;
    Clock& clock_;
    std::unique_ptr<ClockTimer> searchDebounce_;

    HistoryQuery query_;
    HistoryListModel* model_; // a child, so it follows the manager to its thread

    QThreadPool pool_;
    int pendingLoads_ = 0;
    quint64 loadsStarted_ = 0;
    quint64 newestAcceptedLoad_ = 0; // loads with a smaller number finished too late to count
};
