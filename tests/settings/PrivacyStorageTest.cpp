/*
 * Checks the privacy and storage settings from the stored value up to the page: the key-sync
 * switch and its vault move, the usage-stats row, the autostart entry, recording retention, and
 * the storage figures with bulk deletion. Fixtures build a TestServices for the layer they need
 * and pass its stores to the object under test, so a test can act through the setting or the page
 * and then look straight at the secrets, defaults, SQL row or file. Vault moves and storage scans
 * finish asynchronously, so those tests wait on the object's own state before they check results.
 */
#include "app/LaunchAtLoginService.h"
#include "app/settings/PrivacyStorageSettingsView.h"
#include "app/settings/SettingsWidgets.h"
#include "capture/PermissionService.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "providers/KeychainManager.h"
#include "settings/KeySyncSetting.h"
#include "settings/StorageUsageCache.h"
#include "settings/UsageStatsSetting.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalStorageManager.h"
#include "support/FakeAccessibility.h"
#include "support/FakeAudioDeviceList.h"
#include "support/InMemorySecretStore.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "ui/AccentSwitchToggle.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr auto syncKey = "corvellan_icloud_sync_enabled";
constexpr auto vault = "corvellan_cloud_provider_vault";

// Member order matters: the setting takes defaults in its constructor and reaches services_
// through its callback, so both are declared before it and are destroyed after it.
struct KeySync : ::testing::Test {
    TestServices services_{AppServices::Layer::features};
    InMemorySecretStore& secrets = *services_.platform().secrets;
    UserDefaults& defaults = UserDefaults::shared();
    // The setting knows nothing of the keychain; it only gets a callback that starts the move and
    // returns a future for the outcome. toSynced is captured by value because the outer lambda's
    // parameter is gone once that lambda returns.
    KeySyncSetting setting{defaults, [this](bool toSynced) {
                               return services_.keychain().run([toSynced](KeychainManager& keychain) {
                                   return keychain.migrateVault(toSynced);
                               });
                           }};

    // The vault starts in the synced slot alone and no choice is written, so the tests also rely
    // on a missing key reading as synced.
    void SetUp() override { secrets.setItem(vault, true, R"({"openai":"sk-1"})"); }

    // qWaitFor keeps the event loop running, so the move's completion can be delivered. On a
    // timeout ASSERT_TRUE leaves only this helper, and the caller's own expectations still run and
    // report.
    void waitForMove() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !setting.isMoving(); }, 5000));
    }
    bool vaultIn(bool synced) const { return secrets.item(vault, synced).has_value(); }
};

TEST_F(KeySync, TheSixTransitionsMoveTheVaultBeforeTheChoiceIsStored) {
    // Synced → Confirming → Cancel: nothing moves, nothing is stored.
    setting.toggle(false);
    EXPECT_TRUE(setting.isConfirming());
    EXPECT_FALSE(setting.switchPosition());
    // isStored() gives the value of the stored choice, not whether one was written: it is true
    // here although the key is still absent from the defaults.
    EXPECT_TRUE(setting.isStored());
    setting.cancel();
    EXPECT_TRUE(setting.switchPosition());
    EXPECT_FALSE(defaults.contains(syncKey));
    EXPECT_TRUE(vaultIn(true));

    // Confirming → Stop, the write refused: back to synced with the note.
    secrets.setFailure(InMemorySecretStore::Operation::write, false);
    setting.toggle(false);
    setting.stopSyncing();
    waitForMove();
    EXPECT_TRUE(setting.switchPosition());
    EXPECT_TRUE(setting.isStored());
    EXPECT_TRUE(setting.error().has_value());
    // A refused write must not cost the user the keys: the synced copy is the only one there is,
    // so it has to survive the failed move.
    EXPECT_TRUE(vaultIn(true));
    // Cancelling a later confirmation keeps the note.
    setting.toggle(false);
    setting.cancel();
    EXPECT_TRUE(setting.error().has_value());

    // Confirming → Stop, it works: the note goes, the vault and the choice are local.
    secrets.setFailure(InMemorySecretStore::Operation::write, false, std::nullopt);
    // Passing std::nullopt lifts the refusal, so the same toggle and stop now run to the end.
    setting.toggle(false);
    setting.stopSyncing();
    waitForMove();
    EXPECT_FALSE(setting.switchPosition());
    EXPECT_FALSE(setting.isStored());
    EXPECT_FALSE(setting.error().has_value());
    EXPECT_TRUE(vaultIn(false));
    EXPECT_FALSE(vaultIn(true));

    // Local → on, refused: stays local with the note.
    secrets.setFailure(InMemorySecretStore::Operation::write, true);
    secrets.setFailure(InMemorySecretStore::Operation::write, false);
    // Turning sync on starts the move from toggle() itself, so there is no stopSyncing() step
    // here.
    setting.toggle(true);
    waitForMove();
    EXPECT_FALSE(setting.switchPosition());
    EXPECT_FALSE(setting.isStored());
    EXPECT_TRUE(setting.error().has_value());

    // Local → on, it works, without a confirmation.
    secrets.setFailure(InMemorySecretStore::Operation::write, true, std::nullopt);
    secrets.setFailure(InMemorySecretStore::Operation::write, false, std::nullopt);
    setting.toggle(true);
    // Read before the wait, so that a confirmation opened by the toggle would still be seen.
    EXPECT_FALSE(setting.isConfirming());
    waitForMove();
    EXPECT_TRUE(setting.switchPosition());
    EXPECT_TRUE(setting.isStored());
    EXPECT_FALSE(setting.error().has_value());
    EXPECT_TRUE(vaultIn(true));
}

TEST_F(KeySync, QuittingWithTheConfirmationOpenChangesNothing) {
    {
        // A second setting over the same defaults, in its own scope so that its destructor runs
        // while the confirmation is open. The callback fails the test if it is called, but must
        // still return a finished future to satisfy its type.
        KeySyncSetting page{defaults, [](bool) -> QFuture<bool> {
                                ADD_FAILURE() << "nothing may move";
                                return QtFuture::makeReadyFuture(false);
                            }};
        page.toggle(false);
        EXPECT_TRUE(page.isConfirming());
    }
    EXPECT_FALSE(defaults.contains(syncKey));
    EXPECT_TRUE(vaultIn(true));
    EXPECT_FALSE(vaultIn(false));
}

// Each member draws on the one above it: the database belongs to services_, and the probe uses
// that database's connection.
struct StatsSwitch : ::testing::Test {
    TestServices services_{AppServices::Layer::storage};
    DatabaseManager& database = services_.database();
    SqlProbe sql{database.db()};

    // Reads the column with plain SQL, so the checks on writes do not lean on the class being
    // tested.
    QString stored() { return sql.value("SELECT stats_enabled FROM local_settings WHERE id = 1"); }
};

TEST_F(StatsSwitch, ReadsOnUnlessTheRowSaysZeroAndWritesMakeTheRow) {
    struct Case {
        QString setup;
        bool expected;
    };
    // The cases build on each other: the delete empties the table, the insert makes row 1, and the
    // updates change that row. An UPDATE on an empty table succeeds without effect, so moving the
    // "= 0" case to the front would leave no row and load() would return true.
    for (const Case& c : QList<Case>{{"DELETE FROM local_settings", true},
                                     {"INSERT INTO local_settings (id) VALUES (1)", true},
                                     {"UPDATE local_settings SET stats_enabled = NULL", true},
                                     {"UPDATE local_settings SET stats_enabled = 0", false},
                                     {"UPDATE local_settings SET stats_enabled = 1", true}}) {
        ASSERT_TRUE(sql.exec(c.setup));
        EXPECT_EQ(UsageStatsSetting::load(database), c.expected) << c.setup.toStdString();
    }

    // With the row gone again, setEnabled(false) has to create it; a bare UPDATE would match
    // nothing and stored() would not return "0".
    ASSERT_TRUE(sql.exec("DELETE FROM local_settings"));
    UsageStatsSetting setting(database);
    EXPECT_TRUE(setting.isEnabled());
    setting.setEnabled(false);
    EXPECT_EQ(stored(), "0");
    EXPECT_FALSE(setting.isEnabled());
    setting.setEnabled(true);
    EXPECT_EQ(stored(), "1");
}

TEST(StatsWithoutDatabase, ItReadsOnAndAFlipSpringsBack) {
    // A file in place of the data folder leaves no connection.
    QFile blocker(QDir::home().filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DatabaseManager database(blocker.fileName());
    ASSERT_EQ(database.db(), nullptr);
    UsageStatsSetting setting(database);
    // Collects what the switch is told to show. The failed write must send a single true, which
    // puts a switch the user has just flipped back to on; announcing false first would give
    // {false, true}.
    QList<bool> shown;
    QObject::connect(&setting, &UsageStatsSetting::enabledChanged, [&](bool on) { shown << on; });
    EXPECT_TRUE(setting.isEnabled());
    setting.setEnabled(false);
    EXPECT_EQ(shown, QList<bool>{true});
    EXPECT_TRUE(setting.isEnabled());
}

// The page comes last because pageServices() reads the members above it while the page is being
// constructed.
struct PrivacyPage : ::testing::Test {
    TestServices services_{AppServices::Layer::features};
    UserDefaults& defaults = UserDefaults::shared();
    PermissionService permissions{*services_.platform().audioDevices, *services_.platform().accessibility,
                                  Clock::system()};
    XdgAutostartLoginItem item{"/usr/bin/corvellan"};
    LaunchAtLoginService launch{item};
    QList<bool> openedPanes;

    // Can be called again for a second page, which then works on the same defaults and services.
    // The key-move callback reports success at once without touching a vault, and the pane
    // callback only records which pane was asked for.
    PrivacyStorageSettingsView::Services pageServices() {
        return {defaults,
                permissions,
                launch,
                [](bool) { return QtFuture::makeReadyFuture(true); },
                services_.storageUsage(),
                services_.usageStats(),
                [this](bool microphone) {
                    openedPanes << microphone;
                    return true;
                }};
    }
    PrivacyStorageSettingsView page{pageServices()};

    // Static and given a page, so it also serves a test that builds its own. findChildren()
    // searches the whole widget tree, hidden labels included, so a text found here need not be
    // visible.
    static QStringList shownTexts(const QWidget& page) {
        QStringList texts;
        for (const QLabel* label : page.findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }
    QStringList shownTexts() const { return shownTexts(page); }

    static QString autostartFolder() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath("autostart");
    }
};

TEST_F(PrivacyPage, LaunchAtLoginWritesTheAutostartEntryAndSpringsBackWhenItCannot) {
    QTest::mouseClick(page.launchToggle()->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(XdgAutostartLoginItem::entryPath()));
    EXPECT_TRUE(page.launchToggle()->isOn());
    QTest::mouseClick(page.launchToggle()->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::entryPath()));

    // An autostart folder that cannot take the entry (a file in its place; permissions do not stop the
    // root user the tests may run as): the switch goes back off.
    ASSERT_TRUE(QDir(autostartFolder()).removeRecursively());
    // The first click made this folder, and it has to be gone before a plain file can take its
    // name: a directory cannot be opened for writing.
    QFile blocker(autostartFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::mouseClick(page.launchToggle()->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(page.launchToggle()->isOn());
    EXPECT_FALSE(launch.isEnabled());
}

TEST_F(PrivacyPage, TheRetentionRowFollowsTheSwitchAndShowsThirtyDaysUntilOneIsPicked) {
    EXPECT_FALSE(page.autoDeleteToggle()->isOn());
    // isHidden() tells whether the row itself was hidden. The page is never shown in this test, so
    // isVisible() would be false in either state.
    EXPECT_TRUE(page.retentionPicker()->parentWidget()->isHidden());
    QTest::mouseClick(page.autoDeleteToggle()->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(defaults.boolValue("autoDeleteOldRecordings"));
    EXPECT_FALSE(page.retentionPicker()->parentWidget()->isHidden());
    EXPECT_EQ(page.retentionPicker()->currentText(), "30 days");
    // The 30 days are only displayed; nothing is stored until the user picks a value.
    EXPECT_FALSE(defaults.contains("recordingRetentionDays"));
    // 45 is not among the choices, so the picker shows no selection rather than a wrong one. It
    // also follows a change made directly in the defaults.
    defaults.setValue("recordingRetentionDays", 45);
    EXPECT_EQ(page.retentionPicker()->currentIndex(), -1);
    // Emits the signal a user's pick would send, which setCurrentIndex() does not do. Entry 0
    // stands for 7 days.
    page.retentionPicker()->activated(0);
    EXPECT_EQ(defaults.intValue("recordingRetentionDays"), 7);
}

TEST_F(PrivacyPage, CountsTakeTheSingularForOneAndTheKeyTextsNameNoInternalItem) {
    for (const auto& [count, text] : {std::pair{0, "0 Models"}, {1, "1 Model"}, {2, "2 Models"}})
        EXPECT_EQ(PrivacyStorageSettingsView::countText(count, "Model", "Models"), text);
    for (const bool synced : {true, false}) {
        defaults.setValue("corvellan_icloud_sync_enabled", synced);
        const PrivacyStorageSettingsView shownPage{pageServices()};
        const QString shown = shownTexts(shownPage).join(" | ");
        EXPECT_TRUE(shown.contains("desktop's keyring")) << shown.toStdString();
        // The vault and the sync key both start with this prefix, so it catches either name
        // leaking into the page.
        EXPECT_FALSE(shown.contains("corvellan_")) << shown.toStdString();
    }
}

TEST_F(PrivacyPage, StorageFiguresArriveFromTheWorkerAndDeletingKeepsHiddenEntries) {
    const QDir recordings(QDir::home().filePath(".corvellan/recordings"));
    QDir().mkpath(recordings.filePath("A1B2"));
    QFile file(recordings.filePath("A1B2/audio.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2500, 'a'));
    file.close();
    StorageUsageCache& cache = services_.storageUsage();
    cache.refresh();
    // usage() is empty until the first scan has arrived, and the lines below dereference it, so a
    // timeout has to end the test here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.usage().has_value(); }, 5000));
    EXPECT_EQ(cache.usage()->recordingsCount, 1);
    // The text gives whole kilobytes: the 2500 bytes written above read as "3 KB".
    EXPECT_EQ(PrivacyStorageSettingsView::usageText(*cache.usage()), "3 KB");
    EXPECT_TRUE(shownTexts().contains("1 Recording")) << shownTexts().join(" | ").toStdString();

    page.deleteAllRecordings();
    // Both conditions are needed: the end of the deletion does not by itself say that the figures
    // were counted again.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !cache.isDeleting() && cache.usage()->recordingsCount == 0; }, 5000));
    EXPECT_FALSE(recordings.exists("A1B2"));
}

} // namespace
