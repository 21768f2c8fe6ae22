#pragma once

#include "storage/DatabaseError.h"
#include "storage/DatabaseManager.h"
#include "tags/Tag.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

class Clock;
class DatabaseManager;
class SqliteStatement;
class UserDefaults;

// The one store of tags and of the links of notes and tasks to them (tables tags, note_tags, task_tags,
// made by the schema steps). It keeps the tags in name order as a published list, creates the default
// tags when they are missing unless the user deleted them, and brings the note links in step with the
// notes' categories. Failures show only in the results: a DatabaseError for a change, an empty list or a
// skipped row for a read.
//
// Every operation runs synchronously on its caller's thread; the screens call from the GUI thread. The
// object lives on the thread that made it: tagsChanged reaches its receivers there, also after a change
// made from a worker.
class TagsManager : public QObject {
    Q_OBJECT
public:
    // Loads the list of deleted default names and the tags; creates no default tag.
    TagsManager(DatabaseManager& database, UserDefaults& defaults, Clock& clock, QObject* parent = nullptr);
    ~TagsManager() override;

    template <typename T> using Result = std::expected<T, DatabaseError>;

    // The lowercased names of the default tags the user deleted, as data holding a JSON array of strings.
    static constexpr const char* deletedDefaultTagsKey = "deletedDefaultTags";
    // A non-empty list younger than this is reused without a query.
    static constexpr qint64 cacheValidityMs = 30000;
    // A second ensureDefaultTags within this time does nothing.
    static constexpr qint64 ensureDefaultTagsCooldownMs = 5000;

    // The published list, in the order of the last load (byte order of the names).
    QList<Tag> tags() const;
    QSet<QString> deletedDefaultTags() const;

    // Done when the row was stored; the list is then reloaded at once. Two tags may share a name.
    Result<void> createTag(const Tag& tag);
    // Rewrites name, symbol and colour of the row with the tag's id, with the current time as its update
    // time; done when the statement completed, also for an id that is not stored.
    Result<void> updateTag(const Tag& tag);
    // Deletes the tag row first; only when that completed are its links removed and a default name
    // remembered as deleted. A failure therefore changes nothing.
    Result<void> deleteTag(const Tag& tag);

    // Every stored tag in name order, straight from the database; the published list is not touched.
    QList<Tag> loadTags();
    // Publishes a fresh list unless the cached one is young and not empty.
    void loadTagsIfNeeded();

    // A task's tags in name order.
    QList<Tag> tagsForTask(const QUuid& taskId);
    // Done when the statement completed, also when the link existed.
    Result<void> addTagToTask(const QUuid& taskId, const QUuid& tagId);
    // Removes every link of the task.
    Result<void> removeTagsFromTask(const QUuid& taskId);

    // Creates the default tags that are neither stored (by lowercased name) nor deleted by the user; does
    // nothing within the cooldown of its last run.
    void ensureDefaultTags();

    // Creates the missing defaults, then, in one transaction, links every note to the tag its category
    // names (case-insensitively; the first in name order wins) and every task that has no tag to the tag
    // named "todo", when there is one. Adds nothing twice; a missing notes or tasks table skips its half.
    void migrateCategoriesToTags();

    // Link statements the notes and tasks stores run inside their own transactions, on the connection
    // they hold: the links of notes no longer stored, and every task link, when those stores replace all
    // of their rows.
    static SqlResult removeLinksOfMissingNotes(sqlite3* db);
    static SqlResult removeAllTaskLinks(sqlite3* db);

    // One row of tags, read by column position (id, name, icon, color, created_at, updated_at); nothing
    // when the id is no UUID or a text column is NULL.
    static std::optional<Tag> tagFromRow(const SqliteStatement& row);

Q_SIGNALS:
    // The published list changed.
    void tagsChanged();

private:
    Result<void> insertTag(const Tag& tag);
    QList<Tag> queryTags(const char* sql, const std::optional<QUuid>& boundId);
    // Prepares, binds the ids as text, steps once; true when it completed.
    Result<void> runStatement(DatabaseError failed, const char* sql, const QUuid& first,
                              const std::optional<QUuid>& second = {});
    // Publishes a fresh list; unless forced, only when the cached one is empty or old.
    void reload(bool force);
    // Creates the defaults that are neither stored nor deleted; true when any was.
    bool createMissingDefaults();
    void loadDeletedDefaultTags();
    void markDefaultTagDeleted(const QString& name);

    DatabaseManager& database_;
    UserDefaults& defaults_;
    Clock& clock_;

    mutable QMutex mutex_; // guards the fields below; never held while the database works
    QList<Tag> tags_;
    QSet<QString> deletedDefaultTags_;
    std::optional<qint64> lastLoadMs_; // none: never loaded, or forced stale
    bool isLoading_ = false;
    bool reloadPending_ = false;
    std::optional<qint64> lastEnsureDefaultTagsMs_;
};
