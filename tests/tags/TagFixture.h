/*
 * Gives tag tests a store, a clock they control and direct SQL on the same database, so that a
 * result seen through the store can be checked against the rows.
 */
#pragma once

#include "storage/DatabaseManager.h"
#include "support/FakeClock.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "tags/TagsManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// A tag store on the test's own database file, with a clock that moves only when told.
class TagFixture : public ::testing::Test {
protected:
    // Declared first because store and sql are built from it; members are destroyed in reverse, so
    // both go before the database does.
    TestServices services_{AppServices::Layer::storage};
    FakeClock clock;
    std::unique_ptr<TagsManager> store =
        std::make_unique<TagsManager>(services_.database(), services_.defaults(), clock);
    SqlProbe sql{services_.database().db()};

    // A value with a new id on each call; nothing is stored until the test passes it to the store.
    Tag tag(const QString& name, const QString& color = "blue") const {
        const QDateTime now = clock.now();
        return {.id = QUuid::createUuid(),
                .name = name,
                .icon = "folder",
                .color = color,
                .createdAt = now,
                .updatedAt = now};
    }

    QStringList listed() const { return namesOf(store->tags()); }

    static QStringList namesOf(const QList<Tag>& tags) {
        QStringList names;
        for (const Tag& t : tags)
            names << t.name;
        return names;
    }

    Tag stored(const QString& name) const {
        for (const Tag& t : store->tags()) {
            if (t.name == name)
                return t;
        }
        // ADD_FAILURE marks the test as failed but lets it run on, so the caller gets a default
        // Tag.
        ADD_FAILURE() << "no tag " << name.toStdString();
        return {};
    }
};
