/*
 * Drives the tool switches from the stored flags up to the widgets. The first test uses a settings
 * store directly and reopens its file; the fixture tests build rows, the key-required sheet and
 * the whole page over one preferences file, an in-memory keyring and a database. Switching a tool
 * on may start a provider check that is answered through the event loop, so those tests click,
 * wait until isCheckingProvider() is false and then look at the switch, the change callback and
 * the sheet. The last test sends a folder through scans that database triggers make fail, and
 * reads the outcome from the page state and the tables.
 */
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "storage/DatabaseManager.h"
#include "support/FakePasteboard.h"
#include "support/InMemorySecretStore.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "tools/ApiKeyRequiredView.h"
#include "tools/FilesManager.h"
#include "tools/ProjectIndex.h"
#include "tools/SettingsToolsView.h"
#include "tools/ToolSettingsStore.h"
#include "ui/AccentSwitchToggle.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The order matters: tests use toolIds.indexOf(id) as the index into Tool::catalogue(), so this
// list has to follow the catalogue. For "file_helper" that is 3, hence catalogue().at(3).
const QStringList toolIds = {"perplexity", "assistant", "ai_edit", "file_helper", "return_mode"};

TEST(ToolSwitches, ByIdOnlyTheFiveExactIdsReachASwitchAndValuesPersist) {
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.conf");
    {
        // The inner scope destroys the first store and its UserDefaults before the file is opened
        // again, so the second half depends on what reached the file and not on this object's
        // memory.
        UserDefaults defaults(file);
        ToolSettingsStore store(defaults);
        for (const QString& id : toolIds) {
            EXPECT_FALSE(store.isToolEnabled(id)) << id.toStdString();
            EXPECT_FALSE(ToolSettingsStore::enabledKey(id, defaults));
        }
        // Neither another name nor another case of a real id reaches a switch: both ways of
        // reading still answer false after the write. If matching ignored case, "Perplexity" would
        // store the real tool's flag and the contains() check below would fail.
        for (const QString& other : QStringList{"fast_mode", "Perplexity", ""}) {
            store.setToolEnabled(other, true);
            EXPECT_FALSE(store.isToolEnabled(other));
            EXPECT_FALSE(ToolSettingsStore::enabledKey(other, defaults));
        }
        // value() falls back to a registered default while contains() sees stored values, so the
        // pair shows that the reads and refused writes above left nothing under the real key.
        EXPECT_TRUE(defaults.value("tool_perplexity_enabled").isValid()); // registered default only
        EXPECT_FALSE(defaults.contains("tool_perplexity_enabled"));
        store.setToolEnabled("ai_edit", true);
        store.setToolEnabled("return_mode", true);
        store.setPerplexityIncludeSources(true);
        EXPECT_TRUE(defaults.boolValue("tool_ai_edit_enabled"));
        EXPECT_FALSE(store.isToolEnabled("perplexity")); // include-sources has no tool id
    }
    UserDefaults reopened(file);
    ToolSettingsStore store(reopened);
    for (const QString& id : toolIds) {
        // Of the five, the two written before reopening may be on; perplexity stays off although
        // its include-sources flag was stored as true.
        const bool on = id == "ai_edit" || id == "return_mode";
        EXPECT_EQ(store.isToolEnabled(id), on) << id.toStdString();
        EXPECT_EQ(ToolSettingsStore::enabledKey(id, reopened), on) << id.toStdString();
    }
    EXPECT_TRUE(store.perplexityIncludeSources());
}

// The assistants page over an in-memory keyring, a database and a fake pasteboard.
class ToolsPage : public ::testing::Test {
protected:
    // Members are constructed in this order and destroyed in reverse, and later ones hold on to
    // earlier ones: keychain is given secrets and defaults, files the database, indexer the files,
    // and environment nearly all of them. Moving one up would hand out a reference to an object
    // that does not exist yet.
    TestServices services_{AppServices::Layer::platform};
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};
    InMemorySecretStore secrets;
    KeychainManager keychain{secrets, defaults};
    ToolSettingsStore store{defaults};
    DatabaseManager database{dir.filePath("db")};
    FilesManager files{database};
    ProjectIndexer indexer{files};
    FakePasteboard pasteboard;
    // environment is given *words and *snippets, so both pointers have to be filled before it is
    // initialised, and must not be reset while a row or page uses it.
    std::unique_ptr<DictionaryList> words = WordLists::makeDictionary(defaults);
    std::unique_ptr<SnippetList> snippets = WordLists::makeSnippets(defaults);
    // The folder callback reads this when it is called, so a test sets it just before
    // onDirectorySelect(). Left unset, the callback returns nullopt.
    std::optional<QString> chosenFolder; // what the folder dialog answers
    int navigations = 0;
    // Filled inside the navigation callback with what the preferences hold at that moment. Keys
    // written only after navigating would be missing here even if they are in the preferences
    // later.
    QStringList keysAtNavigation;
    ToolsEnvironment environment{defaults,
                                 keychain,
                                 store,
                                 files,
                                 indexer,
                                 pasteboard,
                                 *words,
                                 *snippets,
                                 [this](QWidget*) { return chosenFolder; },
                                 [this] {
                                     ++navigations;
                                     keysAtNavigation = {defaults.stringValue("pendingSettingsTab"),
                                                         defaults.stringValue("pendingProviderSelection")};
                                 },
                                 {}};

    // The flag and the key are separate because the provider check needs both:
    // verify("perplexity", true, false) gives a provider marked as verified that has no key. With
    // key false, a key stored earlier is left alone, not removed.
    void verify(const QString& provider, bool flag, bool key) {
        defaults.setValue("corvellan_provider_verified_" + provider, flag);
        if (key)
            keychain.setAPIKey(provider, "sk-" + provider);
    }
    // The sheet is found as a descendant of the row that opened it, so nullptr stands for no
    // sheet.
    static ApiKeyRequiredView* sheet(QWidget* row) { return row->findChild<ApiKeyRequiredView*>(); }
};

// One case of the gating table: the tool to click, the state of the providers beforehand and
// whether the tool ends up on. A provider in neither list has neither flag nor key.
struct Gate {
    QString tool;
    QStringList verified; // providers with flag and key
    QStringList flagOnly; // flag set, no key in the keyring
    bool turnsOn;
};

TEST_F(ToolsPage, SwitchingOnNeedsAVerifiedProviderElseTheSheetNamesIt) {
    // For perplexity, openai with a key does not stand in for its own provider. The assistant
    // turns on with groq or with perplexity alone, ai_edit with openai, and file_helper and
    // return_mode with nothing set up. A flag without its key counts for nothing, as the ai_edit
    // case with three flagged providers shows.
    const QList<Gate> gates = {
        {"perplexity", {}, {}, false},
        {"perplexity", {"perplexity"}, {}, true},
        {"perplexity", {"openai"}, {"perplexity"}, false},
        {"assistant", {}, {"openai"}, false},
        {"assistant", {"groq"}, {}, true},
        {"assistant", {"perplexity"}, {}, true},
        {"ai_edit", {"openai"}, {}, true},
        {"ai_edit", {}, {"openai", "groq", "perplexity"}, false},
        {"file_helper", {}, {}, true},
        {"return_mode", {}, {}, true},
    };
    for (const Gate& gate : gates) {
        // Each case has its own preferences, keyring and store, so a flag or key from one case
        // cannot let a later one through.
        QTemporaryDir caseDir;
        UserDefaults caseDefaults(caseDir.filePath("d.conf"));
        InMemorySecretStore caseSecrets;
        KeychainManager caseKeychain(caseSecrets, caseDefaults);
        ToolSettingsStore caseStore(caseDefaults);
        // Both callbacks stay empty because no case chooses a folder or follows the sheet to the
        // settings.
        ToolsEnvironment env{caseDefaults, caseKeychain, caseStore, files, indexer, pasteboard,
                             *words,       *snippets,    {},        {},    {}};
        for (const QString& p : gate.verified) {
            caseDefaults.setValue("corvellan_provider_verified_" + p, true);
            caseKeychain.setAPIKey(p, "k");
        }
        for (const QString& p : gate.flagOnly)
            caseDefaults.setValue("corvellan_provider_verified_" + p, true);

        Tool tool = Tool::catalogue().at(toolIds.indexOf(gate.tool));
        // Keeps every report with its arguments, so the test can check that there was exactly one
        // and that it gave the value before the click, which is false here.
        QList<std::tuple<QString, QString, bool>> changes;
        SettingsToolRow row(tool, env, {}, [&](const Tool& t, const QString& command, bool previous) {
            changes.append({t.id, command, previous});
        });
        row.toolSwitch()->click();
        // Tools that need no provider are finished by now; a second click on them would switch
        // them off again. For the others it must neither undo nor repeat the first: perplexity
        // with its key still ends up on, with one change reported.
        if (row.isCheckingProvider())
            row.toolSwitch()->click(); // ignored while the keyring answers
        ASSERT_TRUE(QTest::qWaitFor([&] { return !row.isCheckingProvider(); }));
        // Delivers whatever was posted as the check ended before the switch and the sheet are
        // examined.
        QCoreApplication::processEvents();
        const std::string what = gate.tool.toStdString() + " " + gate.verified.join(',').toStdString();
        EXPECT_EQ(row.tool().isEnabled, gate.turnsOn) << what;
        EXPECT_EQ(row.toolSwitch()->isChecked(), gate.turnsOn) << what;
        if (gate.turnsOn) {
            // True for perplexity, assistant and ai_edit: the first two have no underscore and
            // ai_edit is named outright. file_helper and return_mode must report an empty command.
            // A new id with an underscore would count as silent here.
            const bool speaks = !gate.tool.contains('_') || gate.tool == "ai_edit";
            ASSERT_EQ(changes.size(), 1) << what;
            EXPECT_EQ(changes.first(),
                      std::make_tuple(gate.tool, speaks ? tool.voiceCommand : QString(), false));
            EXPECT_EQ(sheet(&row), nullptr);
        } else {
            EXPECT_TRUE(changes.isEmpty()) << what;
            ApiKeyRequiredView* shown = sheet(&row);
            ASSERT_NE(shown, nullptr) << what;
            const QString name = gate.tool == "perplexity" ? "Perplexity" : "OpenAI or Groq";
            EXPECT_TRUE(ApiKeyRequiredView::message(name).contains("<b>" + name + "</b>"));
        }
    }
}

// Assistive technologies toggle a switch without clicking it.
TEST_F(ToolsPage, AToggleWithoutAClickCountsAsTheUsers) {
    int changes = 0;
    // file_helper needs no provider, so toggle() alone must take effect at once and be reported
    // once.
    SettingsToolRow helper(Tool::catalogue().at(toolIds.indexOf("file_helper")), environment, {},
                           [&](const Tool&, const QString&, bool) { ++changes; });
    helper.toolSwitch()->toggle();
    EXPECT_TRUE(helper.tool().isEnabled);
    EXPECT_EQ(changes, 1);

    // The counter is shared with the row above, so it stays at 1 if the refused switch-on reports
    // nothing.
    SettingsToolRow search(Tool::catalogue().at(toolIds.indexOf("perplexity")), environment, {},
                           [&](const Tool&, const QString&, bool) { ++changes; });
    search.toolSwitch()->toggle();
    EXPECT_FALSE(search.toolSwitch()->isChecked()); // the provider check decides
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isCheckingProvider(); }));
    QCoreApplication::processEvents();
    EXPECT_NE(sheet(&search), nullptr);
    EXPECT_FALSE(search.tool().isEnabled);
    EXPECT_EQ(changes, 1);
}

TEST_F(ToolsPage, TheSwitchIgnoresClicksWhileTheKeyringAnswers) {
    verify("perplexity", true, true);
    QSemaphore answer;
    // Blocks the keyring's answer on the semaphore, which keeps the check open as long as the test
    // needs. This relies on the keyring being read outside this thread, since otherwise click()
    // itself would hang. The key is stored before the hook goes in, so that the hook cannot hold
    // up that write.
    secrets.setHook([&](InMemorySecretStore::Operation, const QString&, bool) { answer.acquire(); });
    int changes = 0;
    SettingsToolRow row(Tool::catalogue().first(), environment, {},
                        [&](const Tool&, const QString&, bool) { ++changes; });
    row.toolSwitch()->click();
    ASSERT_TRUE(row.isCheckingProvider());
    row.toolSwitch()->click();
    // The switch shows off until the answer is in, and the second click has not changed that.
    EXPECT_FALSE(row.toolSwitch()->isChecked());
    // One permit is used up per hooked operation, so this lets the check through without the test
    // knowing how many it makes, up to 100.
    answer.release(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row.isCheckingProvider(); }));
    // The hook refers to the local semaphore while secrets outlives this test body, so it is
    // removed before the semaphore goes.
    secrets.setHook({});
    EXPECT_TRUE(row.tool().isEnabled);
    EXPECT_EQ(changes, 1);
}

TEST_F(ToolsPage, SwitchingOffNeverChecksAndReportsThePreviousValue) {
    Tool tool = Tool::catalogue().first();
    // The row starts from the state of the tool it is given, so this makes it begin switched on
    // without going through the store.
    tool.isEnabled = true;
    QList<bool> previous;
    SettingsToolRow row(tool, environment, {},
                        [&](const Tool&, const QString&, bool was) { previous << was; });
    row.toolSwitch()->click();
    // Asked right after the click, with no waiting in between: no check may be under way, although
    // no provider has a key here.
    EXPECT_FALSE(row.isCheckingProvider());
    EXPECT_EQ(previous, QList<bool>{true});
    EXPECT_FALSE(row.tool().isEnabled);
}

TEST_F(ToolsPage, TheSheetCancelWritesNothingAndOpenWritesBothKeysThenNavigatesOnce) {
    ApiKeyRequiredView cancelled("Perplexity", "perplexity", defaults, environment.openSettingsTab);
    cancelled.reject();
    // contains() shows that the keys were not written at all, not even as empty strings.
    EXPECT_FALSE(defaults.contains("pendingSettingsTab"));
    EXPECT_FALSE(defaults.contains("pendingProviderSelection"));
    EXPECT_EQ(navigations, 0);

    // The callback copies both keys while it runs, so this passes only if they are stored before
    // navigating.
    ApiKeyRequiredView::openProviderSettings(defaults, "perplexity", environment.openSettingsTab);
    EXPECT_EQ(navigations, 1);
    EXPECT_EQ(keysAtNavigation, (QStringList{"providers", "perplexity"}));
    // The name goes into rich text escaped.
    EXPECT_TRUE(ApiKeyRequiredView::message("<i>A&B</i>").contains("<b>&lt;i&gt;A&amp;B&lt;/i&gt;</b>"));
}

TEST_F(ToolsPage, EachAppearanceSwitchesOffToolsWhoseProviderLostItsKey) {
    verify("perplexity", true, false); // flag without a key
    // groq is enough for both the assistant and ai_edit, so of the five tools only perplexity has
    // lost its provider.
    verify("groq", true, true);
    for (const QString& id : toolIds)
        store.setToolEnabled(id, true);
    store.setPerplexityIncludeSources(true);
    SettingsToolsView page(environment);
    page.refreshTools();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isToolEnabled("perplexity"); }));
    // Gives results for the other tools time to arrive, so that one switched off slightly later is
    // still caught by the loop below.
    QTest::qWait(50);
    EXPECT_FALSE(defaults.boolValue("tool_perplexity_enabled"));
    EXPECT_FALSE(page.row("perplexity")->tool().isEnabled);
    // Switching off touches the enabled flag alone: include-sources, stored before the page was
    // built, is still true.
    EXPECT_TRUE(page.row("perplexity")->tool().includeSources);
    for (const QString& id : QStringList{"assistant", "ai_edit", "file_helper", "return_mode"}) {
        EXPECT_TRUE(store.isToolEnabled(id)) << id.toStdString();
        EXPECT_TRUE(page.row(id)->tool().isEnabled) << id.toStdString();
    }
}

TEST_F(ToolsPage, TheFolderIsNamedOnceItsScanIsWrittenAndAFailedScanSaysSoWithARescan) {
    const QString project = dir.filePath("project");
    ASSERT_TRUE(QDir().mkpath(project + "/src"));
    SettingsToolsView page(environment);
    page.loadOnAppearance();
    // Waiting runs the event loop, so the scan's results can reach the pages meanwhile; false
    // means the wait timed out.
    const auto settled = [&] { return QTest::qWaitFor([&] { return !indexer.isRunning(); }); };

    // The root row refused: the scan fails, nothing is named and the failure offers a rescan.
    SqlProbe probe(database.db());
    // Refuses just the row whose path is the project folder, so the scan fails inside the database
    // while the folder on disk is readable.
    ASSERT_TRUE(probe.exec("CREATE TRIGGER no_root BEFORE INSERT ON files WHEN NEW.path = '" + project +
                           "' BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    chosenFolder = project;
    page.onDirectorySelect();
    // Read before any event has run: the scan is announced at once, with the folder's last path
    // component and a count of 0.
    EXPECT_EQ(page.fileHelperState().scanningDirectory, project);
    EXPECT_EQ(FileHelperPanel::scanText(page.fileHelperState()), "Scanning project… 0 found");
    ASSERT_TRUE(settled());
    EXPECT_EQ(page.fileHelperState().selectedDirectory, "");
    EXPECT_EQ(page.fileHelperState().failedDirectory, project);
    EXPECT_FALSE(files.getSetting("selectedDirectory"));
    EXPECT_EQ(FileHelperPanel::scanText(page.fileHelperState()),
              "The scan of project did not finish. The file map is empty.");

    // The next start still knows it.
    SettingsToolsView restarted(environment);
    // A second page plays the restarted program. It did not see the scan, so it can learn of the
    // failure only from what is kept outside the first page.
    restarted.loadOnAppearance();
    EXPECT_EQ(restarted.fileHelperState().failedDirectory, project);

    ASSERT_TRUE(probe.exec("DROP TRIGGER no_root;"));
    restarted.onRescan();
    ASSERT_TRUE(settled());
    // The rescan was started on one page; the other, still open, has to follow or it would go on
    // showing the old failure.
    for (const SettingsToolsView* shown : {&page, &restarted}) {
        EXPECT_EQ(shown->fileHelperState().selectedDirectory, project);
        EXPECT_EQ(FileHelperPanel::scanText(shown->fileHelperState()), "");
    }
    EXPECT_EQ(files.getSetting("selectedDirectory"), project);
    // The two rows are the project folder itself and its src sub-folder.
    EXPECT_EQ(probe.value("SELECT count(*) FROM files"), "2");

    // A later failure keeps naming the folder the rows are of.
    chosenFolder = dir.filePath("missing");
    // Without a WHEN clause the trigger refuses every new row, so no part of this scan can be
    // stored.
    ASSERT_TRUE(
        probe.exec("CREATE TRIGGER no_rows BEFORE INSERT ON files BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    page.onDirectorySelect();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page.fileHelperState().selectedDirectory, project);
    EXPECT_EQ(FileHelperPanel::scanText(page.fileHelperState()),
              "The scan of missing did not finish. The file map still serves project.");
    // Still the two rows from before: the failed scan must not have cleared them, which is what
    // makes the message about project true.
    EXPECT_EQ(probe.value("SELECT count(*) FROM files"), "2");
}

} // namespace
