#pragma once

#include "core/StoredValue.h"
#include "notes/NotesManager.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "support/FakeClock.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

#include <memory>

// A notes store on the test's own database, with a clock that moves only when told. The store is made
// by the test (make()), so a fixture database can be written first.
class NotesFixture : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::storage};
    FakeClock clock;
    SqlProbe sql{services_.database().db()};
    std::unique_ptr<NotesManager> store;

    NotesManager& make() {
        store = std::make_unique<NotesManager>(services_.database(), services_.defaults(), clock);
        return *store;
    }

    UserDefaults& defaults() { return services_.defaults(); }
    QString activeKey() { return defaults().stringValue(NotesManager::activeListKey); }

    static QString idText(const QUuid& id) { return StoredValue::uuidText(id); }

    // A list row and note rows written straight into the tables.
    QUuid addList(const QString& name, double createdAt) {
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sql.exec(QString("INSERT INTO note_lists VALUES ('%1', '%2', %3, %3)")
                                 .arg(idText(id), name)
                                 .arg(createdAt)));
        return id;
    }
    QUuid addNote(const QUuid& listId, const QString& text, int sortOrder = 0, double createdAt = 100,
                  const QString& category = "General", bool bookmarked = false) {
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(
            sql.exec(QString("INSERT INTO notes VALUES ('%1', '%2', 'key %3', 'title %3', '%3', '%4', "
                             "%5, %6, %6, %7, 0)")
                         .arg(idText(id), idText(listId), text, category)
                         .arg(bookmarked ? 1 : 0)
                         .arg(createdAt)
                         .arg(sortOrder)));
        return id;
    }

    static QStringList textsOf(const QList<NoteItem>& notes) {
        QStringList texts;
        for (const NoteItem& note : notes)
            texts << note.noteText;
        return texts;
    }
    static QStringList namesOf(const QList<NotesList>& lists) {
        QStringList names;
        for (const NotesList& list : lists)
            names << list.name;
        return names;
    }
    // "text:sort_order" of a list's rows by text.
    QStringList orderOf(const QUuid& listId) {
        return sql.rows(QString("SELECT note_text || ':' || sort_order FROM notes WHERE list_id = '%1' "
                                "ORDER BY note_text")
                            .arg(idText(listId)));
    }
};
