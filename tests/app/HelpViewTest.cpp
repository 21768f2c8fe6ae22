/*
 * Checks the help screen and the functions behind its rows: what a search leaves visible, how rows
 * are numbered, ordered and laid out, when the hotkey text is read again, where links lead and
 * what the FFmpeg card states. Most view tests fill the stores, call show(), and then drive the
 * view through its search text, a posted notification or a click. Rows may be made in batches from
 * the event loop, so tests with many of them turn it until allRowsMade(). The last tests need no
 * view: they call the sorting, row and splitting functions directly or build single rows.
 */
#include "app/help/HelpView.h"

#include "app/SidebarTab.h"
#include "app/help/ReferenceRow.h"
#include "core/Notifications.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"
#include "tasks/TasksManager.h"
#include "tools/ToolSettingsManager.h"
#include "ui/AppSection.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using HelpDirectory::DescriptionParts;
using HelpDirectory::Row;
using HelpDirectory::Visibility;

// Counts minutes from one fixed moment, so the order of notes depends only on the argument and not
// on when the test runs.
QDateTime at(int minutes) {
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + minutes * 60);
}

// An empty description is replaced by the category, so a test that needs a note without one has to
// clear the field afterwards.
NoteItem note(const QString& category, int minutes, const QString& description = {}) {
    NoteItem item;
    item.id = QUuid::createUuid();
    item.category = category;
    item.description = description.isEmpty() ? category : description;
    item.updatedAt = at(minutes);
    return item;
}

// The Hub on the test's stores, shown, with its own bus and a hotkey text the test sets.
class HubFixture : public ::testing::Test {
protected:
    // addNote() reads the id of the active list, so a list has to exist before any note is added.
    void SetUp() override { services_.notes().ensureDefaultList(); }

    // The lambdas capture the fixture, so a view made from this must not outlive it. The hotkey is
    // read when the view asks for it, which lets a test change the text under an open view. Tests
    // set links before calling this.
    HelpEnvironment environment(std::function<std::optional<QString>()> findFfmpeg = {}) {
        return HelpEnvironment{
            .notes = services_.notes(),
            .tasks = services_.tasks(),
            .toolSettings = services_.toolSettings(),
            .notifications = notifications,
            .defaults = services_.defaults(),
            .openUrl = [this](const QUrl& url) { opened.append(url); },
            .hotkeyText = [this] { return hotkey; },
            .findFfmpeg = std::move(findFfmpeg),
            .links = links,
        };
    }
    // Notes and tasks normally have to be in the stores before this call; what is added later
    // needs a notification to appear. The event turn lets work queued by the construction and the
    // showing run.
    HelpView& show() {
        view = std::make_unique<HelpView>(environment());
        view->resize(900, 700);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }

    void addNote(const QString& description, const QString& text, const QString& key,
                 const QString& category) {
        NoteItem item;
        item.id = QUuid::createUuid();
        item.listId = services_.notes().activeList()->id;
        item.description = description;
        item.noteText = text;
        item.voiceKey = key;
        item.category = category;
        // ASSERT_TRUE returns from this helper only, not from the test that called it, and it
        // compiles only because the helper returns void. The same holds for addTaskList().
        ASSERT_TRUE(services_.notes().insertNote(item));
    }
    void addTaskList(const QString& name, const QList<std::pair<QString, TaskStatus>>& tasks) {
        TaskList list{.id = QUuid::createUuid(), .name = name};
        QList<TaskItem> items;
        // sortOrder is taken from the size before the append, so the tasks are numbered 0, 1, 2 in
        // the order given.
        for (const auto& [title, status] : tasks)
            items.append(TaskItem{.id = QUuid::createUuid(),
                                  .title = title,
                                  .description = title == "Write tests" ? "unit tests first" : "",
                                  .status = status,
                                  .listId = list.id,
                                  .sortOrder = int(items.size())});
        ASSERT_TRUE(services_.tasks().createTaskListWithTasks(list, items));
    }

    // Returns the first button whose accessible name or text matches, or null. Hidden buttons are
    // found too, which the community card checks rely on when they ask whether a card is shown.
    QAbstractButton* button(const QString& name) const {
        for (QAbstractButton* candidate : view->findChildren<QAbstractButton*>()) {
            if (candidate->accessibleName() == name || candidate->text() == name)
                return candidate;
        }
        return nullptr;
    }
    QStringList shownNotes() const {
        QStringList titles;
        for (ReferenceRow* row : view->visibleNoteRows())
            titles << row->row().title;
        return titles;
    }
    // Joins the title with the chip's text, as in "Ship release = tolva insert task 1", so a
    // comparison covers the rows, their order and their numbering at once. Each task row must have
    // a chip.
    QStringList shownTasks() const {
        QStringList tasks;
        for (ReferenceRow* row : view->visibleTaskRows())
            tasks << row->row().title + " = " + row->chip()->text();
        return tasks;
    }

    TestServices services_{AppServices::Layer::features};
    NotificationCenter notifications;
    HelpLinks links;
    QString hotkey = "Super+.";
    QList<QUrl> opened;
    // Declared last so that it is destroyed first, while the stores, the notification center and
    // the strings its callbacks use still exist.
    std::unique_ptr<HelpView> view;
};

TEST_F(HubFixture, EachSearchShowsItsSectionsNotesAndRenumberedTasks) {
    addNote("Snippet", "fn main", "snip", "Code");
    addNote("Standup", "Meeting notes", "", "General");
    addTaskList("Sprint", {{"Write tests", TaskStatus::todo},
                           {"Ship release", TaskStatus::done},
                           {"Review PR", TaskStatus::inProgress}});
    links.contact = QUrl("https://corvellan.example/contact"); // something for the community block to show
    show();

    struct Case {
        QString search;
        bool community, howTo;
        QStringList notes, tasks;
        bool tools;
    };
    // Without a narrowing search the numbers follow the order in which the tasks were added,
    // whatever their status.
    const QStringList allTasks{"Write tests = tolva insert task 1", "Ship release = tolva insert task 2",
                               "Review PR = tolva insert task 3"};
    // The community block shows only for the empty search. Standup comes before Snippet although
    // it was added later, because the General category ranks above Code. "code" finds Snippet,
    // whose description, text and keyword do not contain the word.
    const QList<Case> cases{
        {"", true, true, {"Standup", "Snippet"}, allTasks, true},
        // Spaces are searched as they are: every text with a blank matches.
        {" ", false, true, {"Standup", "Snippet"}, allTasks, true},
        {"toggle", false, true, {}, {}, false},
        // "task" lets the whole list through and finds a tool description.
        {"TASK", false, false, {}, allTasks, true},
        // By status text; the one task left is number 1.
        {"done", false, false, {}, {"Ship release = tolva insert task 1"}, false},
        {"zzqx", false, false, {}, {}, false},
        // Through the category alone.
        {"code", false, false, {"Snippet"}, {}, true},
        {"tolva edit", false, false, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        view->setSearchText(c.search);
        EXPECT_EQ(!view->communityBlock()->isHidden(), c.community);
        EXPECT_EQ(!view->howToBlock()->isHidden(), c.howTo);
        EXPECT_EQ(shownNotes(), c.notes);
        EXPECT_EQ(!view->notesSection()->isHidden(), !c.notes.isEmpty());
        EXPECT_EQ(shownTasks(), c.tasks);
        // Unlike the other sections, which are hidden, the task section does not exist at all when
        // it has nothing to show, so the pointer is tested.
        EXPECT_EQ(view->taskSection() != nullptr, !c.tasks.isEmpty() || c.search == "TASK");
        EXPECT_EQ(!view->toolsSection()->isHidden(), c.tools);
        // The single blank counts as a search here: the text is not trimmed before the button is
        // decided on.
        EXPECT_EQ(!view->clearButton()->isHidden(), !c.search.isEmpty());
    }
}

TEST_F(HubFixture, RowsMadeAfterOpeningFollowTheSearchAndAreLaidOutOnScreen) {
    // More notes and tasks than the first screenful, so most rows come in later batches; the search
    // changes while they come, and the tasks it keeps are numbered among themselves.
    QStringList even;
    for (int i = 0; i < 70; ++i) {
        // The number is padded to two digits, so the plain text sort further down gives the same
        // order as this loop: "Note 02" stands before "Note 10".
        const QString title = QString("Note %1").arg(i, 2, 10, QLatin1Char('0'));
        addNote(title, i % 2 == 0 ? "even" : "odd", "", "General");
        if (i % 2 == 0)
            even.append(title);
    }
    QList<std::pair<QString, TaskStatus>> tasks;
    QStringList done;
    for (int i = 0; i < 70; ++i) {
        const QString title = QString("Task %1").arg(i, 2, 10, QLatin1Char('0'));
        tasks.append({title, i % 2 == 1 ? TaskStatus::done : TaskStatus::todo});
        // The number is the size before the append plus one: Task 01 becomes task 1, Task 03 task
        // 2, and Task 69 task 35.
        if (i % 2 == 1)
            done.append(QString("%1 = tolva insert task %2").arg(title).arg(done.size() + 1));
    }
    addTaskList("Sprint", tasks);
    show();
    // Only one event turn follows before the search changes again, so rows still being made have
    // to obey the newest text and not the one in force when the work began.
    view->setSearchText("even");
    QCoreApplication::processEvents();
    view->setSearchText("done");
    // Making rows is event-driven, so the loop has to keep turning the event loop; a plain wait
    // would never see the rows finished.
    while (!view->allRowsMade())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownTasks(), done);
    view->setSearchText("even");
    // Notes made within one clock tick may stand in either order; the order is another test's.
    QStringList shown = shownNotes();
    shown.sort();
    EXPECT_EQ(shown, even);

    // The empty search brings back all 140 rows, "even" keeps the 35 notes with that text, and
    // "Task 3" is contained in the ten titles from Task 30 to Task 39.
    for (const QString& search : {QString(), QString("even"), QString("Task 3")}) {
        SCOPED_TRACE(search.toStdString());
        view->setSearchText(search);
        // The rows wrap, so the directory's height follows its width: the scroll area fits it to the rows
        // shown a turn or two after they were laid out in its old height.
        const auto laidOut = [&] {
            const QList<ReferenceRow*> rows = view->visibleNoteRows() + view->visibleTaskRows();
            return std::ranges::all_of(rows, [](ReferenceRow* row) { return row->height() > 0; });
        };
        // The result is dropped on purpose: after a timeout the checks below fail anyway and point
        // at the row that has no height.
        static_cast<void>(QTest::qWaitFor(laidOut, 5000));
        QList<ReferenceRow*> rows = view->visibleNoteRows() + view->visibleTaskRows();
        ASSERT_FALSE(rows.isEmpty());
        // Each shown row is on screen with room of its own, below the one before it in its box.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(rows[i]->isVisible()) << rows[i]->row().title.toStdString();
            EXPECT_GT(rows[i]->height(), 0);
            // y() is relative to the parent, so positions compare only within one box; the first
            // task row and the last note row are in different ones.
            if (i > 0 && rows[i]->parentWidget() == rows[i - 1]->parentWidget()) {
                // QRect::bottom() is the last line inside, so a row at 0 with height 30 has its
                // bottom at 29 and the next row may start at 30 without a gap.
                EXPECT_GE(rows[i]->y(), rows[i - 1]->geometry().bottom());
            }
        }
    }
}

// The rows a keystroke shows are laid out at the height they keep: none is first pressed into the height its
// box had before, or stretched to it, and then laid out again.
TEST_F(HubFixture, ASearchGivesEachRowItShowsOnlyItsOwnHeight) {
    // One in three is "fizz": 20 of the 60 notes and, below, 10 of the 30 tasks. Going from one
    // word to the other therefore changes the height of both boxes considerably.
    for (int i = 0; i < 60; ++i)
        addNote(QString("Note %1").arg(i), i % 3 == 0 ? "fizz" : "plain", "", "General");
    QList<std::pair<QString, TaskStatus>> tasks;
    for (int i = 0; i < 30; ++i)
        tasks.append({QString("Task %1 %2").arg(i).arg(i % 3 == 0 ? "fizz" : "plain"), TaskStatus::todo});
    addTaskList("Sprint", tasks);
    show();
    // The FFmpeg card, read off the GUI thread, changes the directory's height on its own time.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->ffmpegParagraphs().isEmpty(); }, 5000));
    while (!view->allRowsMade())
        QCoreApplication::processEvents();
    // The last batch of rows is laid out too.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    view->findChild<QLineEdit*>()->setFocus();

    // Records each height a row is given, in order and under the row itself. Returning false
    // passes the event on, so the rows still handle their resizing as usual.
    struct Heights : QObject {
        QHash<QObject*, QList<int>> given;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Resize)
                given[watched].append(static_cast<QResizeEvent*>(event)->size().height());
            return false;
        }
    } heights;
    // Works only because all rows exist by now; one made later would have no filter and its extra
    // layouts would go unnoticed.
    for (ReferenceRow* row : view->findChildren<ReferenceRow*>())
        row->installEventFilter(&heights);
    for (const QString& search : {QString("fizz"), QString("plain"), QString("fizz"), QString()}) {
        SCOPED_TRACE(search.toStdString());
        // Cleared for each search, so heights from the previous one are not held against a row
        // that now has another.
        heights.given.clear();
        view->setSearchText(search);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        const QList<ReferenceRow*> rows = view->visibleNoteRows() + view->visibleTaskRows();
        ASSERT_FALSE(rows.isEmpty());
        QStringList laidOutTwice;
        for (ReferenceRow* row : rows) {
            ASSERT_GT(row->height(), 0) << row->row().title.toStdString();
            // Each recorded height has to equal the final one. A row ending at 40 passes with
            // {40}, or with an empty list if it was not resized, while {55, 40} means it was laid
            // out at a wrong height first.
            const QList<int> given = heights.given.value(row);
            if (std::ranges::any_of(given, [row](int height) { return height != row->height(); }))
                laidOutTwice << row->row().title;
        }
        EXPECT_EQ(laidOutTwice, QStringList());
    }
}

TEST_F(HubFixture, WithoutAnActiveTaskListOnlyATaskSearchShowsTheEmptyTaskSection) {
    // A fresh id belongs to no list, so afterwards there is an active id but no current list to
    // show.
    services_.tasks().setActiveList(QUuid::createUuid());
    show();
    ASSERT_FALSE(view->viewModel().currentTaskList());
    EXPECT_EQ(view->taskSection(), nullptr);

    // With no list there are no rows to match, so the section can appear only because the search
    // itself is about tasks, and it then carries the general title "Tasks".
    view->setSearchText("my tasks");
    ASSERT_NE(view->taskSection(), nullptr);
    EXPECT_EQ(view->taskSection()->titleLabel()->text(), "Tasks");
    EXPECT_TRUE(view->visibleTaskRows().isEmpty());
    // The store's cache is the model's fresh read.
    EXPECT_EQ(services_.tasks().taskLists(), view->viewModel().taskLists());
}

TEST_F(HubFixture, OnlyAppearanceAndRefreshHelpViewReloadTheHotkeyAndOnlyAfterTheHandlerReturned) {
    show();
    EXPECT_EQ(view->hotkeyLabel()->text(), "Super+.");

    // Neither the changed text nor the note below reaches the view by itself. The first
    // notification reloads the data but must leave the hotkey label as it was.
    hotkey = "Ctrl+Alt+K";
    addNote("Later", "added while shown", "later", "General");
    notifications.post(Notifications::activeTaskListChanged);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNotes(), QStringList{"Later"}); // the data did reload
    EXPECT_EQ(view->hotkeyLabel()->text(), "Super+.");

    notifications.post(Notifications::refreshHelpView);
    // Still the old text right after post(): the reload is queued and runs only in the event turn
    // below.
    EXPECT_EQ(view->hotkeyLabel()->text(), "Super+.");
    QCoreApplication::processEvents();
    EXPECT_EQ(view->hotkeyLabel()->text(), "Ctrl+Alt+K");

    // The registrar's shortcut as the badge reads it.
    EXPECT_EQ(HelpViewModel::hotkeyBadgeText(
                  KeyCombination{Qt::Key_PageDown, Qt::ShiftModifier | Qt::MetaModifier}),
              "Super+Shift+Page Down");
    EXPECT_EQ(HelpViewModel::hotkeyBadgeText(std::nullopt), "Not Set");

    // The tools section waits for the tool settings: a new model has not loaded them.
    HelpViewModel fresh({services_.notes(), services_.tasks(), services_.toolSettings(), {}});
    // Has to be checked before the event loop turns, because the settings are loaded in the turn
    // that follows.
    EXPECT_FALSE(fresh.toolsLoaded());
    QCoreApplication::processEvents();
    EXPECT_EQ(fresh.holdToRecordHotkey(), "Not Set");
}

TEST_F(HubFixture, LinksNavigateAndCardsOpenOnlyTheAddressesTheyHave) {
    addNote("Snippet", "fn main", "snip", "Code");
    links.contact = QUrl("https://corvellan.example/contact");
    // A handle without an address: it gives the card its "Follow @corvellan" text, but the card
    // still has to stay hidden.
    links.socialHandle = "corvellan";
    show();

    struct Case {
        QString link;
        SidebarTab tab;
        QString pending;
    };
    // Tools and Settings lead to the same tab and differ only in the stored pendingSettingsTab,
    // which is "settings" for the latter and empty for the former.
    for (const Case& c : QList<Case>{{"Prompts", SidebarTab::notesV4, ""},
                                     {"Tasks", SidebarTab::tasks, ""},
                                     {"Tools", SidebarTab::localTranscription, ""},
                                     {"Settings", SidebarTab::localTranscription, "settings"}}) {
        SCOPED_TRACE(c.link.toStdString());
        // Reset in each pass, so a value left by an earlier run or link cannot pass for the one
        // this click stores.
        services_.defaults().setValue("pendingSettingsTab", "");
        // Empty again for each link, so one that posts nothing fails instead of matching the tab
        // the previous link reached, which matters for Tools and Settings.
        std::optional<SidebarTab> reached;
        QObject receiver;
        notifications.addObserver(Notifications::navigateToTab, &receiver, [&](const Notification& n) {
            reached = SidebarTabs::fromObject(n.object);
        });
        QAbstractButton* link = button(c.link);
        ASSERT_NE(link, nullptr);
        link->click();
        EXPECT_EQ(reached, c.tab);
        EXPECT_EQ(services_.defaults().stringValue("pendingSettingsTab"), c.pending);
    }

    ASSERT_NE(button("Report Bug"), nullptr);
    button("Report Bug")->click();
    // Exactly one address in the list also shows that the four navigation links clicked above
    // opened none.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://corvellan.example/contact")});
    // No invite or profile address in this build: those cards are not shown; the one with an address is.
    EXPECT_TRUE(button("Report Bug")->isVisibleTo(view.get()));
    EXPECT_FALSE(button("Join Discord")->isVisibleTo(view.get()));
    EXPECT_FALSE(button("Follow @corvellan")->isVisibleTo(view.get()));
}

TEST_F(HubFixture, ABuildWithoutAnyLinkAddressShowsNoCommunityBlock) {
    show();
    // Setting a search and clearing it makes the view decide again what to show; going back to the
    // empty search must not bring back a block that has no cards.
    view->setSearchText("x");
    view->setSearchText("");
    EXPECT_TRUE(view->communityBlock()->isHidden());
    EXPECT_FALSE(view->howToBlock()->isHidden());
}

class FfmpegCard : public HubFixture {
protected:
    // Writes a shell script that prints a version line and a configuration line holding the given
    // flags, and returns its path. Each call overwrites the same file, so only the latest script
    // can be run.
    QString script(const QString& configuration) {
        const QString path = folder.filePath("ffmpeg");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("#!/bin/sh\necho 'ffmpeg version 5.1.6-0+deb12u1 Copyright (c) 2000-2024'\n"
                           "echo 'configuration: --prefix=/usr %1 --enable-libopus'\n")
                       .arg(configuration)
                       .toUtf8());
        // Closed before anyone runs it: the text has to be flushed to disk, and Linux refuses to
        // execute a file that is still open for writing.
        file.close();
        // Without the execute bit for the owner the script could not be started as a program.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir folder;
};

TEST_F(FfmpegCard, StatesTheVersionAndLicenceOfTheProgramThatRuns) {
    struct Case {
        QString name;
        std::optional<QString> configuration; // none: no ffmpeg at all
        QString licenceText, linkLabel;
    };
    // The flags decide the licence: none of them means LGPL, --enable-gpl means GPL 2, and
    // --enable-version3 added to it means GPL 3. The version number is the same in each script, so
    // it plays no part.
    const QList<Case> cases{
        {"GPL", "--enable-gpl", "GNU General Public License (GPL) version 2 or later", "GPL v2"},
        {"GPL v3", "--enable-gpl --enable-version3", "GNU General Public License (GPL) version 3 or later",
         "GPL v3"},
        {"LGPL", "", "GNU Lesser General Public License (LGPL) version 2.1 or later", "LGPL v2.1"},
        {"none", std::nullopt, "not found", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::optional<QString> program =
            c.configuration ? std::optional(script(*c.configuration)) : std::nullopt;
        // The lambda holds its own copy of the path, or nullopt for a machine without ffmpeg. The
        // view is never shown, so the notice has to be read without that.
        HelpView hub(environment([program] { return program; }));
        QSignalSpy read(&hub, &HelpView::ffmpegNoticeRead);
        // wait() runs the event loop until the signal comes, for ten seconds at most. The signal
        // is expected even when no program is found, since the "none" case passes through here
        // too.
        ASSERT_TRUE(read.wait(10000));
        const QString paragraphs = hub.ffmpegParagraphs().join('\n');
        EXPECT_TRUE(paragraphs.contains(c.licenceText)) << paragraphs.toStdString();
        EXPECT_EQ(paragraphs.contains("5.1.6-0+deb12u1"), c.configuration.has_value());
        QStringList labels;
        for (const auto& [label, url] : hub.ffmpegLinks())
            labels << label;
        EXPECT_EQ(labels.first(), "ffmpeg.org/releases");
        // The second link, to the licence, has to be there exactly when a program was found;
        // without one the releases link stands alone.
        EXPECT_EQ(labels.size() == 2 && labels.last() == c.linkLabel, c.configuration.has_value());
    }
}

TEST(HelpNoteOrder, ByCategoryRankThenNewestFirstAndStableOnTies) {
    QList<NoteItem> notes{note("Code", 1),
                          note("General", 1, "old general"),
                          note("Other", 9),
                          note("general", 9),
                          note("Note", 1),
                          note("General", 5, "new general"),
                          note("Substitute", 0),
                          note("CODE", 9),
                          note("General", 1, "old general twin")};
    // Known categories are matched with their exact spelling, so "general" and "CODE" rank with
    // "Other" behind all of them. Those three share minute 9 and therefore keep their input order,
    // as do the two General notes of minute 1; the General note of minute 5 goes ahead of both.
    // Substitute, at minute 0, still precedes them because rank counts before time.
    HelpDirectory::sortNotesByCategory(notes);
    QStringList order;
    for (const NoteItem& item : notes)
        order << item.description;
    EXPECT_EQ(order, QStringList({"new general", "old general", "old general twin", "Note", "Code",
                                  "Substitute", "Other", "general", "CODE"}));
}

TEST(HelpNoteRows, TitleTextCutShortcutAndLook) {
    NoteItem unnamed = note("Idea", 0);
    unnamed.description.clear();
    // Exactly 60 characters is the longest text shown whole; the note below has 61 and is cut to
    // 60 with "..." added.
    unnamed.noteText = QString(60, 'x');
    const Row idea = HelpDirectory::noteRow(unnamed);
    EXPECT_EQ(idea.title, "Unnamed Idea");
    EXPECT_EQ(idea.description, QString(60, 'x'));
    EXPECT_EQ(idea.shortcut, "No keyword");
    // Without a keyword the row still has a shortcut text, but no icon beside it.
    EXPECT_EQ(idea.shortcutIcon, std::nullopt);

    NoteItem code = note("CODE", 0);
    code.noteText = QString(61, 'y');
    code.voiceKey = "MyKey";
    const Row shouted = HelpDirectory::noteRow(code);
    EXPECT_EQ(shouted.description, QString(60, 'y') + "...");
    EXPECT_EQ(shouted.shortcut, "tolva insert note MyKey");
    // The capitals do not matter for the look, although sortNotesByCategory() ranks "CODE" apart
    // from "Code".
    EXPECT_EQ(shouted.icon, "chevron.left.forwardslash.chevron.right");
    EXPECT_EQ(shouted.accent, HelpDirectory::RowAccent::purple);

    NoteItem blank = note("", 0);
    blank.description.clear();
    // The trailing blank is expected: the empty category is simply put after "Unnamed ".
    EXPECT_EQ(HelpDirectory::noteRow(blank).title, "Unnamed ");
}

// The rows draw in the scheme the user chose.
struct HelpReferenceRow : ::testing::Test {
    TestServices services_{AppServices::Layer::platform};
};

TEST_F(HelpReferenceRow, SplitsTheDescriptionAtTheFirstExactExample) {
    struct Case {
        QString description;
        DescriptionParts parts;
    };
    // The split falls at the first capitalised "Example:", and a second one stays in the example
    // part. Blanks before it are kept at the end of the lead, but a lead of nothing except blanks
    // counts as absent.
    const QList<Case> cases{
        {"Plain text.", {"Plain text.", std::nullopt}},
        {"Only example: lower case", {"Only example: lower case", std::nullopt}},
        {"Say it. Example: this", {"Say it. ", "Example: this"}},
        {"Line one. \nExample: a Example: b", {"Line one. \n", "Example: a Example: b"}},
        {"Example: alone", {std::nullopt, "Example: alone"}},
        {" \n Example: after blanks", {std::nullopt, "Example: after blanks"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(HelpDirectory::splitExample(c.description), c.parts);
        // A label is made only for a part that exists, so the row has to agree with the split in
        // each case.
        const ReferenceRow row(Row{"doc.text", "Title", c.description, std::nullopt, std::nullopt});
        EXPECT_EQ(row.leadLabel() != nullptr, c.parts.lead.has_value());
        EXPECT_EQ(row.exampleLabel() != nullptr, c.parts.example.has_value());
    }
}

TEST_F(HelpReferenceRow, AnEmptyShortcutStillHasItsChipAnAbsentOneHasNone) {
    // QString() is an optional that holds an empty text, which is different from nullopt: the
    // first gets a chip with its icon, the second gets none even though an icon is given.
    const ReferenceRow empty(Row{"doc.text", "Empty", std::nullopt, QString(), QString("waveform")});
    ASSERT_NE(empty.chip(), nullptr);
    EXPECT_EQ(empty.chip()->text(), "");
    EXPECT_EQ(empty.chip()->icon(), "waveform");

    const ReferenceRow absent(Row{"doc.text", "Absent", std::nullopt, std::nullopt, QString("waveform")});
    EXPECT_EQ(absent.chip(), nullptr);

    // The file-path row relies on it.
    EXPECT_EQ(HelpDirectory::projectFilesRows().at(1).shortcut, QString());
    EXPECT_TRUE(HelpDirectory::projectFilesRows().at(0).description->endsWith("[TOLVA FILEMAP]"));
}

} // namespace
