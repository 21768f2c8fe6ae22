/*
 * Keeps the tags table and its links to notes and tasks, with a copy of the tag list in memory.
 * Creating, updating or deleting a tag changes the database first and then forces a reload, which
 * replaces the copy and signals only if it differs. Names of deleted default tags are kept in the
 * user defaults, so that filling in missing defaults does not bring them back. The mutex guards
 * the fields in memory; queries and the signal run without it.
 */
#include "tags/TagsManager.h"

#include "core/StoredJsonList.h"

#include "core/StoredValue.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "storage/SqliteStatement.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include <sqlite3.h>

namespace {

// Tag times are stored as REAL seconds since 1970.
double storedTime(const QDateTime& time) {
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// Rounding restores the exact millisecond. 1005 ms is stored as 1.005, and 1.005 * 1000.0 comes
// out just under 1005, which truncation would turn into 1004.
QDateTime timeFromStored(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

} // namespace

TagsManager::TagsManager(DatabaseManager& database, UserDefaults& defaults, Clock& clock, QObject* parent)
    : QObject(parent), database_(database), defaults_(defaults), clock_(clock) {
    loadDeletedDefaultTags();
    // A signal sent from here reaches no one, as nothing can be connected yet; an owner reads
    // tags() after construction.
    loadTagsIfNeeded();
}

TagsManager::~TagsManager() = default;

QList<Tag> TagsManager::tags() const {
    // The caller gets its own list, so it can go on iterating while a reload replaces tags_.
    QMutexLocker lock(&mutex_);
    return tags_;
}

QSet<QString> TagsManager::deletedDefaultTags() const {
    QMutexLocker lock(&mutex_);
    return deletedDefaultTags_;
}

// Does not reload, so that createMissingDefaults can insert several tags and reload once. Both
// times are stored as the caller gave them.
TagsManager::Result<void> TagsManager::insertTag(const Tag& tag) {
    SqliteStatement insert(database_.db(), "INSERT INTO tags (id, name, icon, color, created_at, updated_at) "
                                           "VALUES (?, ?, ?, ?, ?, ?);");
    if (!insert.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    insert.bindText(1, StoredValue::uuidText(tag.id));
    insert.bindText(2, tag.name);
    insert.bindText(3, tag.icon);
    insert.bindText(4, tag.color);
    insert.bindReal(5, storedTime(tag.createdAt));
    insert.bindReal(6, storedTime(tag.updatedAt));
    if (insert.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

TagsManager::Result<void> TagsManager::createTag(const Tag& tag) {
    if (auto stored = insertTag(tag); !stored)
        return stored;
    reload(true);
    return {};
}

// The stored time of change is the clock's, not tag.updatedAt, and created_at is left alone. An id
// that matches no row still counts as success, since SQLite ends such an UPDATE with SQLITE_DONE.
TagsManager::Result<void> TagsManager::updateTag(const Tag& tag) {
    {
        SqliteStatement update(database_.db(),
                               "UPDATE tags SET name = ?, icon = ?, color = ?, updated_at = ? WHERE id = ?;");
        if (!update.isPrepared())
            return std::unexpected(DatabaseError::prepareFailed);
        update.bindText(1, tag.name);
        update.bindText(2, tag.icon);
        update.bindText(3, tag.color);
        update.bindReal(4, storedTime(clock_.now()));
        update.bindText(5, StoredValue::uuidText(tag.id));
        if (update.step() != SQLITE_DONE)
            return std::unexpected(DatabaseError::updateFailed);
    }
    reload(true);
    return {};
}

TagsManager::Result<void> TagsManager::deleteTag(const Tag& tag) {
    // The tag row goes first: links left behind by a later failure name no tag, and every reader joins on
    // tags, so they are never shown.
    if (auto removed = runStatement(DatabaseError::deleteFailed, "DELETE FROM tags WHERE id = ?;", tag.id);
        !removed)
        return removed;
    (void)runStatement(DatabaseError::deleteFailed, "DELETE FROM note_tags WHERE tag_id = ?;", tag.id);
    (void)runStatement(DatabaseError::deleteFailed, "DELETE FROM task_tags WHERE tag_id = ?;", tag.id);
    // Without this mark the next createMissingDefaults would add the tag again. The name is what
    // counts, since default tags get new ids whenever they are made.
    if (Tag::isDefaultName(tag.name))
        markDefaultTagDeleted(tag.name);
    reload(true);
    return {};
}

// The order matters beyond display: migrateCategoriesToTags keeps the first of several names that
// differ only in letter case.
QList<Tag> TagsManager::loadTags() {
    return queryTags("SELECT id, name, icon, color, created_at, updated_at FROM tags ORDER BY name;", {});
}

void TagsManager::loadTagsIfNeeded() {
    reload(false);
}

// Lets one thread load at a time. A caller that meets a running load returns at once, so after a
// forced reload the change may appear only when the other thread has finished its extra pass.
void TagsManager::reload(bool force) {
    {
        QMutexLocker lock(&mutex_);
        if (force)
            lastLoadMs_.reset();
        if (isLoading_) {
            // The load under way may have read the table before this change: it loads once more.
            reloadPending_ = reloadPending_ || force;
            return;
        }
        // An empty list never counts as fresh. A failed query also gives an empty list, so the
        // next call tries again instead of waiting for the cache to expire.
        if (lastLoadMs_ && clock_.monotonicMs() - *lastLoadMs_ < cacheValidityMs && !tags_.isEmpty())
            return;
        isLoading_ = true;
    }
    bool changed = false;
    for (;;) {
        // Taken before the query, so the time spent reading counts towards the age of the list.
        const qint64 startedMs = clock_.monotonicMs();
        QList<Tag> fresh = loadTags();
        // Storing the list and checking for a pending request happen under one lock. A forced
        // request therefore either arrives before the check and gets another pass, or finds
        // isLoading_ false and loads by itself.
        QMutexLocker lock(&mutex_);
        // Kept across passes: if the first pass changes the list and the second changes it back,
        // the signal is still sent.
        changed = changed || fresh != tags_;
        tags_ = std::move(fresh);
        lastLoadMs_ = startedMs;
        if (!reloadPending_) {
            isLoading_ = false;
            break;
        }
        reloadPending_ = false;
    }
    if (changed)
        Q_EMIT tagsChanged();
}

// Asks the database on every call; the list in memory knows nothing of links.
QList<Tag> TagsManager::tagsForTask(const QUuid& taskId) {
    return queryTags("SELECT t.id, t.name, t.icon, t.color, t.created_at, t.updated_at FROM tags t "
                     "JOIN task_tags tt ON t.id = tt.tag_id WHERE tt.task_id = ? ORDER BY t.name;",
                     taskId);
}

// A link skipped by OR IGNORE still ends in SQLITE_DONE, so it is reported as success. No reload
// follows, because links are not part of tags_.
TagsManager::Result<void> TagsManager::addTagToTask(const QUuid& taskId, const QUuid& tagId) {
    return runStatement(DatabaseError::insertFailed,
                        "INSERT OR IGNORE INTO task_tags (task_id, tag_id) VALUES (?, ?);", taskId, tagId);
}

TagsManager::Result<void> TagsManager::removeTagsFromTask(const QUuid& taskId) {
    return runStatement(DatabaseError::deleteFailed, "DELETE FROM task_tags WHERE task_id = ?;", taskId);
}

void TagsManager::ensureDefaultTags() {
    {
        QMutexLocker lock(&mutex_);
        const qint64 now = clock_.monotonicMs();
        if (lastEnsureDefaultTagsMs_ && now - *lastEnsureDefaultTagsMs_ < ensureDefaultTagsCooldownMs)
            return;
        // Set before the work and under the lock, so a second thread arriving now is turned away.
        // A failed attempt also waits out the cooldown.
        lastEnsureDefaultTagsMs_ = now;
    }
    createMissingDefaults();
}

bool TagsManager::createMissingDefaults() {
    QSet<QString> present;
    // Read from the table, not from tags_, which may be older than the last insert.
    for (const Tag& tag : loadTags())
        present.insert(tag.name.toLower());
    const QSet<QString> deleted = deletedDefaultTags();
    bool created = false;
    for (const Tag& tag : Tag::defaultTags(clock_.now())) {
        const QString key = tag.name.toLower();
        // insertTag stands left of the || so that each missing default is tried; the other way
        // round, the first success would skip the rest. With "idea" present and "bug" deleted,
        // General, Prompt and Research are inserted.
        if (!present.contains(key) && !deleted.contains(key))
            created = insertTag(tag).has_value() || created;
    }
    if (created)
        reload(true);
    return created;
}

void TagsManager::migrateCategoriesToTags() {
    // No cooldown here, unlike ensureDefaultTags.
    createMissingDefaults();

    // Of two tags whose names differ only in letter case, the first in byte order (capitals first) wins.
    QHash<QString, QString> tagIdByName; // lowercased name: the tag's id as stored
    for (const Tag& tag : loadTags()) {
        const QString key = tag.name.toLower();
        // "Work" is read before "work", so the second finds the key taken and is passed over.
        if (!tagIdByName.contains(key))
            tagIdByName.insert(key, StoredValue::uuidText(tag.id));
    }
    const QString todo = tagIdByName.value(QStringLiteral("todo"));

    sqlite3* db = database_.db();
    // One transaction with each insert prepared once: the screens run this every time they are shown.
    // Its outcome is not looked at: a half whose table is missing, or a link that fails, is skipped.
    (void)database_.transaction([&]() -> SqlResult {
        SqliteStatement notes(db, "SELECT id, category FROM notes;");
        if (notes.isPrepared()) {
            // On a repeated run nearly every link is there already: looking it up here is much cheaper than
            // an insert the database then ignores.
            QSet<QString> present;
            // The note|tag form must match the one built in the loop below. A link whose ids are
            // written differently is missed here and merely goes on to the insert.
            SqliteStatement links(db, "SELECT note_id || '|' || tag_id FROM note_tags;");
            while (links.step() == SQLITE_ROW)
                present.insert(links.textOr(0, {}));
            QHash<QString, QString> tagIdByCategory; // the category as written: its tag's id, empty for none
            SqliteStatement link(db, "INSERT OR IGNORE INTO note_tags (note_id, tag_id) VALUES (?, ?);");
            while (link.isPrepared() && notes.step() == SQLITE_ROW) {
                const std::optional<QString> idText = notes.text(0);
                const std::optional<QString> category = notes.text(1);
                if (!idText || !category)
                    continue;
                // Each spelling of a category is resolved once. One without a tag is remembered
                // too, with an empty id, so its other notes are skipped quickly.
                auto tagId = tagIdByCategory.constFind(*category);
                if (tagId == tagIdByCategory.constEnd())
                    tagId = tagIdByCategory.insert(*category, tagIdByName.value(category->toLower()));
                const std::optional<QUuid> noteId = StoredValue::parseUuid(*idText);
                if (tagId->isEmpty() || !noteId)
                    continue;
                // Parsing the id and writing it back gives the link the one form this class binds,
                // whatever letter case the notes table has.
                const QString noteText = StoredValue::uuidText(*noteId);
                if (present.contains(noteText + u'|' + *tagId))
                    continue;
                link.bindText(1, noteText);
                link.bindText(2, *tagId);
                link.step();
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // so the next note depends on this.
                link.reset();
            }
        }
        if (todo.isEmpty())
            return {};
        // Only tasks without a tag: a tag the user chose for a task in place of "todo" stays chosen. A link
        // to a deleted tag counts as none.
        SqliteStatement tasks(db, "SELECT t.id FROM tasks t WHERE NOT EXISTS (SELECT 1 FROM task_tags l "
                                  "JOIN tags g ON g.id = l.tag_id WHERE l.task_id = upper(t.id));");
        SqliteStatement link(db, "INSERT OR IGNORE INTO task_tags (task_id, tag_id) VALUES (?, ?);");
        // If either statement could not be prepared, for example because a table is missing, the
        // loop ends before its first step.
        while (tasks.isPrepared() && link.isPrepared() && tasks.step() == SQLITE_ROW) {
            const std::optional<QString> idText = tasks.text(0);
            const std::optional<QUuid> taskId = idText ? StoredValue::parseUuid(*idText) : std::nullopt;
            if (!taskId)
                continue;
            link.bindText(1, StoredValue::uuidText(*taskId));
            link.bindText(2, todo);
            link.step();
            link.reset();
        }
        return {};
    });
}

// Relies on the column order id, name, icon, color, created_at, updated_at, which each SELECT
// passed to queryTags must keep. A row with an unreadable id or a NULL text gives nothing, and
// queryTags leaves it out without failing the list.
std::optional<Tag> TagsManager::tagFromRow(const SqliteStatement& row) {
    const std::optional<QString> idText = row.text(0);
    const std::optional<QUuid> id = idText ? StoredValue::parseUuid(*idText) : std::nullopt;
    const std::optional<QString> name = row.text(1), icon = row.text(2), color = row.text(3);
    if (!id || !name || !icon || !color)
        return std::nullopt;
    // A NULL time reads as 0, the first of January 1970.
    return Tag{.id = *id,
               .name = *name,
               .icon = *icon,
               .color = *color,
               .createdAt = timeFromStored(row.real(4)),
               .updatedAt = timeFromStored(row.real(5))};
}

// The SQL must have one parameter exactly when boundId is given. Callers see no error: a failed
// prepare gives an empty list, and a failed step ends it with the rows read so far.
QList<Tag> TagsManager::queryTags(const char* sql, const std::optional<QUuid>& boundId) {
    SqliteStatement query(database_.db(), sql);
    if (!query.isPrepared())
        return {};
    if (boundId)
        query.bindText(1, StoredValue::uuidText(*boundId));
    QList<Tag> list;
    while (query.step() == SQLITE_ROW) {
        if (std::optional<Tag> tag = tagFromRow(query))
            list << *tag;
    }
    return list;
}

// The given code reports a failed step only; a failed prepare has its own code. A DELETE that
// finds no rows is a success.
TagsManager::Result<void> TagsManager::runStatement(DatabaseError failed, const char* sql, const QUuid& first,
                                                    const std::optional<QUuid>& second) {
    SqliteStatement statement(database_.db(), sql);
    if (!statement.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    statement.bindText(1, StoredValue::uuidText(first));
    if (second)
        statement.bindText(2, StoredValue::uuidText(*second));
    if (statement.step() != SQLITE_DONE)
        return std::unexpected(failed);
    return {};
}

void TagsManager::loadDeletedDefaultTags() {
    // One bad element must not bring every deleted default back.
    const QStringList read = StoredJsonList::readStringsKeepingAside(
        defaults_, deletedDefaultTagsKey, [this](const QStringList& names) {
            // The same compact JSON array that markDefaultTagDeleted writes; the two must stay
            // alike.
            defaults_.setValue(
                deletedDefaultTagsKey,
                QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
        });
    QMutexLocker lock(&mutex_);
    deletedDefaultTags_ = QSet<QString>(read.begin(), read.end());
}

// Names are kept in lower case, the form createMissingDefaults looks up, so deleting "Bug" adds
// "bug", and doing it twice leaves one entry. The whole set is written each time, from a copy
// taken under the lock.
void TagsManager::markDefaultTagDeleted(const QString& name) {
    QJsonArray names;
    {
        QMutexLocker lock(&mutex_);
        deletedDefaultTags_.insert(name.toLower());
        for (const QString& deleted : std::as_const(deletedDefaultTags_))
            names.append(deleted);
    }
    defaults_.setValue(deletedDefaultTagsKey, QJsonDocument(names).toJson(QJsonDocument::Compact));
}

// Comparing in upper case keeps links whose note id differs from the note's only in letter case.
// If notes is empty, every link goes.
SqlResult TagsManager::removeLinksOfMissingNotes(sqlite3* db) {
    return executeSql(db, "DELETE FROM note_tags WHERE upper(note_id) NOT IN (SELECT upper(id) FROM notes);");
}

SqlResult TagsManager::removeAllTaskLinks(sqlite3* db) {
    return executeSql(db, "DELETE FROM task_tags;");
}
