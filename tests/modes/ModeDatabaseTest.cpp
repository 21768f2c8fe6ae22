/*
 * Checks how modes are kept in SQLite by saving through the store and looking at the same database
 * with plain SQL. The probe also does what the store does not offer, such as setting back
 * timestamps, spoiling columns and inserting broken rows, and the store then has to load what is
 * left. The last two tests work without the fixture and cover older data: a mode list taken over
 * once from the user defaults, and an older table that gains a column.
 */
#include "modes/ModeDatabase.h"
#include "core/StoredValue.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

class ModeStore : public ::testing::Test {
protected:
    // Comes first because the store reference and the SQL probe below are both taken from it.
    TestServices services_{AppServices::Layer::storage};
    ModeDatabase& store = services_.modes();
    SqlProbe sql{services_.database().db()};

    // No id is passed, yet each call gives a mode of its own: tests save several of them side by
    // side as separate rows.
    static Mode mode(const QString& name) {
        return Mode{.name = name, .prompt = "Be brief", .apps = {"Text Editor"}, .websites = {"github.com"}};
    }
    // A column name cannot be bound as an SQL parameter, so the query is put together as text.
    // uuidText gives the id in its stored form.
    QString column(const Mode& m, const QString& name) {
        return sql.value(
            QString("SELECT %1 FROM modes WHERE id = '%2'").arg(name, StoredValue::uuidText(m.id)));
    }
};

} // namespace

TEST_F(ModeStore, SavingAgainKeepsTheCreationTimeAndTheTriggerComesBack) {
    Mode email = mode("Email");
    email.voiceTrigger = "email";
    ASSERT_TRUE(store.saveMode(email, 0));
    // Sets both times back to a fixed past. The stored times have no fraction of a second, so two
    // quick saves could carry equal text and the comparison below would prove nothing.
    ASSERT_TRUE(sql.exec(QString("UPDATE modes SET created_at = '2024-01-01T00:00:00Z', updated_at = "
                                 "'2024-01-01T00:00:00Z' WHERE id = '%1'")
                             .arg(StoredValue::uuidText(email.id))));
    email.prompt = "Be formal";
    // The id is unchanged, so the row is updated: the position moves from 0 to 3 while the
    // creation time has to stay.
    ASSERT_TRUE(store.saveMode(email, 3));

    const auto stored = store.loadMode(email.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->mode, email);
    EXPECT_EQ(stored->createdAt, "2024-01-01T00:00:00Z");
    // Times written in this one form sort as text in the order of time, so comparing strings is
    // enough.
    EXPECT_GT(*stored->updatedAt, QString("2024-01-01T00:00:00Z"));
    // Twenty characters are a date of 10, the T, a time of 8 and the Z, with no fraction of a
    // second.
    EXPECT_EQ(stored->updatedAt->size(), 20);
    EXPECT_EQ(column(email, "sort_order"), "3");
    EXPECT_EQ(column(email, "apps"), "[\"Text Editor\"]");
    // Ids are stored in upper case without braces; QUuid prints lower case, hence toUpper.
    EXPECT_EQ(column(email, "id"), email.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(ModeStore, DefaultFlagPositionsAndOrder) {
    const Mode voice = mode("Voice"), message = mode("Message"), lower = mode("voice"), last = mode("Last");
    // Saved without a position, which stores 999. The mode therefore ends up last although it is
    // saved first.
    ASSERT_TRUE(store.saveMode(last));
    ASSERT_TRUE(store.saveMode(lower, 1));
    ASSERT_TRUE(store.saveMode(voice, 1)); // same position: the older one first
    // Gives the lower-case voice a clearly older creation time, as both modes at position 1 may
    // have been saved within the same second.
    ASSERT_TRUE(sql.exec(QString("UPDATE modes SET created_at = '2000-01-01T00:00:00Z' WHERE id = '%1'")
                             .arg(StoredValue::uuidText(lower.id))));
    ASSERT_TRUE(store.saveMode(message, 0));

    // The flag follows the exact name: Voice and Message get it, lower-case voice does not.
    EXPECT_EQ(column(voice, "is_default"), "1");
    EXPECT_EQ(column(message, "is_default"), "1");
    EXPECT_EQ(column(lower, "is_default"), "0");
    EXPECT_EQ(column(last, "sort_order"), "999");
    QStringList names;
    for (const Mode& m : store.loadAllModes())
        names << m.name;
    // Positions 0, 1, 1 and 999; the tie at 1 goes to the mode dated 2000.
    EXPECT_EQ(names, (QStringList{"Message", "voice", "Voice", "Last"}));
}

TEST_F(ModeStore, BadRowsAreSkippedOrReadWithEmptyListsAndDeleteOfAnUnknownIdSucceeds) {
    const Mode good = mode("Good");
    ASSERT_TRUE(store.saveMode(good, 0));
    // One column is no JSON at all, the other is valid JSON holding numbers instead of text. Both
    // must read as empty lists while the rest of the row survives.
    ASSERT_TRUE(sql.exec(QString("UPDATE modes SET apps = 'not json', websites = '[1, 2]' WHERE id = '%1'")
                             .arg(StoredValue::uuidText(good.id))));
    ASSERT_TRUE(
        sql.exec("INSERT INTO modes (id, name, prompt, apps, websites, created_at, updated_at) VALUES "
                 "('not-a-uuid', 'Broken', '', '[]', '[]', 'x', 'x')"));
    // SQLite accepts NULL in a text primary key, so such a row can exist and loading has to pass
    // over it.
    ASSERT_TRUE(
        sql.exec("INSERT INTO modes (id, name, prompt, apps, websites, created_at, updated_at) VALUES "
                 "(NULL, 'Null', '', '[]', '[]', 'x', 'x')"));

    const QList<Mode> loaded = store.loadAllModes();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first().name, "Good");
    EXPECT_TRUE(loaded.first().apps.isEmpty());
    EXPECT_TRUE(loaded.first().websites.isEmpty());
    EXPECT_EQ(loaded.first().prompt, "Be brief");

    EXPECT_TRUE(store.deleteMode(QUuid::createUuid()));
    // Skipping on load removes nothing: the good row and both broken ones are still there, and
    // deleting an unknown id touched none of them.
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM modes"), "3");
    EXPECT_TRUE(store.deleteMode(good.id));
    EXPECT_FALSE(store.loadMode(good.id).has_value());
}

TEST(ModeStoreImport, TheOldListIsImportedOnceInItsOrderWithItsTriggers) {
    {
        // With no old list present, nothing is imported and the completed mark stays unset, so a
        // list that appears later can still be taken over.
        TestServices nothingYet{AppServices::Layer::storage};
        EXPECT_FALSE(UserDefaults::shared().contains(ModeDatabase::migrationCompletedKey));
        EXPECT_TRUE(nothingYet.modes().loadAllModes().isEmpty());
    }
    QJsonArray old;
    for (const char* name : {"First", "Second", "Third"})
        old.append(Mode{.name = name, .prompt = "p", .apps = {}, .websites = {}}.toJson());
    // at() returns a copy, so the changed object has to be put back with replace below.
    QJsonObject withTrigger = old.at(1).toObject();
    withTrigger.insert("voiceTrigger", "use formal");
    old.replace(1, withTrigger);
    {
        // Starts only the platform layer, so the old list is in the user defaults before the
        // storage layer comes up. The settings outlive this scope.
        TestServices first{AppServices::Layer::platform};
        UserDefaults::shared().setJsonValue(ModeDatabase::legacyModesKey, QJsonDocument(old));
    }
    TestServices services{AppServices::Layer::storage};
    // The test makes no migration call before this; the import has already run by itself.
    const QList<Mode> modes = services.modes().loadAllModes();
    ASSERT_EQ(modes.size(), 3);
    EXPECT_EQ(modes.at(0).name, "First");
    EXPECT_EQ(modes.at(1).voiceTrigger, "use formal");
    EXPECT_EQ(modes.at(2).voiceTrigger, std::nullopt);
    SqlProbe sql(services.database().db());
    // The place in the old array becomes the position: 0, 1, 2.
    EXPECT_EQ(sql.rows("SELECT sort_order FROM modes ORDER BY sort_order"), (QStringList{"0", "1", "2"}));
    EXPECT_TRUE(UserDefaults::shared().boolValue(ModeDatabase::migrationCompletedKey));
    // The old list is left where it was. The completed mark, and not the removal of the list, is
    // what stops a second import.
    EXPECT_TRUE(UserDefaults::shared().contains(ModeDatabase::legacyModesKey));

    // A second run imports nothing again, even after the rows are gone.
    ASSERT_TRUE(sql.exec("DELETE FROM modes"));
    services.modes().migrateFromUserDefaults();
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM modes"), "0");
}

TEST(ModeStoreSchema, AnOldModesTableGainsTheTriggerColumnAndKeepsItsRows) {
    // Looked up by name, so the test does not depend on where the step stands in the sequence.
    const SchemaStep* modes = nullptr;
    for (const SchemaStep& step : schemaSteps()) {
        if (step.name == "modes")
            modes = &step;
    }
    ASSERT_NE(modes, nullptr);
    SqlProbe probe(":memory:");
    // Run the step on the probe's own connection: the old table first, then the step twice.
    ASSERT_TRUE(
        probe.exec("CREATE TABLE modes (id TEXT PRIMARY KEY, name TEXT NOT NULL, prompt TEXT NOT NULL, "
                   "apps TEXT NOT NULL, websites TEXT NOT NULL, created_at TEXT NOT NULL, updated_at "
                   "TEXT NOT NULL, is_default INTEGER NOT NULL DEFAULT 0, sort_order INTEGER NOT NULL "
                   "DEFAULT 0)"));
    ASSERT_TRUE(
        probe.exec("INSERT INTO modes (id, name, prompt, apps, websites, created_at, updated_at) VALUES "
                   "('A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D', 'Kept', '', '[]', '[]', 'x', 'x')"));
    // The first run adds the missing column; the second finds it present and must still succeed.
    ASSERT_TRUE(modes->apply(probe.handle()).has_value());
    ASSERT_TRUE(modes->apply(probe.handle()).has_value());
    EXPECT_EQ(probe.columns("modes").last(), "voice_trigger");
    // The nine columns created above plus voice_trigger.
    EXPECT_EQ(probe.columns("modes").size(), 10);
    EXPECT_EQ(probe.rows("SELECT name, voice_trigger FROM modes"), QStringList{"Kept|NULL"});
}
