#pragma once

#include "history/HistoryIndex.h"
#include "history/HistoryQuery.h"
#include "history/LocalTranscription.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>
#include <vector>

class Clock;

// The visible history as a list for views: each row is an entry of the index, narrowed and ordered by the
// current query. Storing or deleting one entry moves at most that one row, so a view keeps its place and
// selection; a new query or a new index resets the list. Belongs to one thread, like its index.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // One role per field of the entry; Qt::DisplayRole gives the text too. Absent optional fields read as an
    // invalid QVariant.
    enum Role {
        idRole = Qt::UserRole + 1,
        textRole,
        audioFileURLRole,
        durationRole,
        languageRole,
        modelUsedRole,
        createdAtRole,
        updatedAtRole,
        enhancementPromptRole,
        enhancedTextRole,
        applicationContextRole,
        websiteContextRole,
        tagsRole,
        isFavoriteRole,
        sourceRole, // the raw value, "local" or "remote"
        recordRole, // the whole entry, a LocalTranscription
    };
    Q_ENUM(Role)

    explicit HistoryListModel(Clock& clock, QObject* parent = nullptr);
    ~HistoryListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The entry shown in row.
    const LocalTranscription& record(int row) const;
    // The row showing the entry with id, if it is shown.
    std::optional<int> rowOf(const QUuid& id) const;

    const HistoryIndex& history() const { return *history_; }
    const HistoryQuery& query() const { return query_; }

    // Shows what query asks for (a reset).
    void setQuery(const HistoryQuery& query);
    // Shows another index under the same query (a reset) and hands back the one shown before.
    std::shared_ptr<HistoryIndex> setHistory(std::shared_ptr<HistoryIndex> history);

    // Puts record in the index in place of the entry with its id, or first. A shown entry that stays shown
    // changes in place (or moves, when its place in the order changed); otherwise one row comes or goes.
    void store(const LocalTranscription& record);
    // Takes the entry with id out of the index, and its row out of the list.
    void remove(const QUuid& id);

private:
    // The list position of a row of the index, if it is shown.
    std::optional<int> find(int row) const;

    Clock& clock_;
    std::shared_ptr<HistoryIndex> history_;
    HistoryQuery query_;
    std::vector<int> shown_; // rows of history_, in the order of the list
};
