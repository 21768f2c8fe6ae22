// The notes screen, its cards, dialogs and editor on the offscreen display over a real database file;
// controls are found and pressed by their accessible names where a user would press them.
#include "notes/NotesFixture.h"

#include "core/Notifications.h"
#include "notes/NotesViewModel.h"
#include "notes/views/NoteCardViews.h"
#include "notes/views/NoteEditorSlideInView.h"
#include "notes/views/NotesDialogs.h"
#include "notes/views/NotesView.h"
#include "platform/Icons.h"
#include "platform/NotificationCenter.h"
#include "support/AccessibleControls.h"
#include "support/FakePasteboard.h"
#include "support/PointerDrag.h"
#include "support/Readability.h"
#include "tags/TagsManager.h"
#include "tags/views/TagSheet.h"
#include "ui/AppTextEditor.h"
#include "ui/AppTextField.h"
#include "ui/ReorderableRowList.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Reply = std::expected<QString, ProviderError>;

// Fixture for the screen tests. The members stand in dependency order: the environment is built
// from tags, pasteboard and clock, and the window comes after it. Destruction runs backwards, so
// the window deletes its child widgets while everything they were built from still exists. A new
// member that the environment uses must be declared above it.
class NotesScreens : public NotesFixture {
protected:
    TagsManager tags{services_.database(), services_.defaults(), clock};
    FakePasteboard pasteboard;
    // Rewrite requests as they were made; each is answered by the test through its promise.
    struct Request {
        QString text, instruction;
        // QPromise can only be moved, so it is held through a shared pointer; that keeps Request
        // copyable. Keeping it in the list also keeps an unanswered request pending, because a
        // QPromise destroyed before finish() cancels its future.
        std::shared_ptr<QPromise<Reply>> promise;
    };
    QList<Request> requests;
    int settingsOpened = 0;
    // What the views reach the outside through. The two functions capture the fixture, so a test
    // sees their effect in requests and settingsOpened and no rewrite leaves the process.
    NotesEnvironment environment{
        .tags = tags,
        .pasteboard = pasteboard,
        .clock = clock,
        .defaults = services_.defaults(),
        .rewrite =
            [this](const QString& text, const QString& instruction) {
                // The future is handed back started but without a result, so the caller stays in
                // its waiting state until the test calls answer().
                auto promise = std::make_shared<QPromise<Reply>>();
                promise->start();
                requests.append({text, instruction, promise});
                return promise->future();
            },
        .openProviderSettings = [this] { ++settingsOpened; },
    };
    // Parent of the screen and of the dialogs made with new, so it deletes those still alive at
    // the end of a test.
    QWidget window;
    // Owned by window and null until makeView() has run; the helpers below that go through it need
    // that call first.
    NotesView* view = nullptr;

    // The rows and remembered choices go before make() runs, so it starts without notes, lists, an
    // active list, a view mode or a verified key. A test that depends on another stored default
    // has to clear it here too.
    void SetUp() override {
        // One process may run several of these tests over the same files.
        sql.exec("DELETE FROM notes");
        sql.exec("DELETE FROM note_lists");
        defaults().remove(NotesManager::activeListKey);
        defaults().remove(NotesViewModel::viewModeKey);
        defaults().remove(NoteEditorSlideInView::verifiedKey);
        make();
        tags.ensureDefaultTags();
        window.resize(1200, 800);
    }

    // Called after a test has put its notes and defaults in place, so that the screen comes up
    // with them. The view is sized by hand because no layout in the window does it.
    NotesView& makeView() {
        view = new NotesView(environment, new NotesViewModel(*store, tags, defaults(), clock), &window);
        view->resize(window.size());
        window.show();
        settle();
        return *view;
    }
    // Handling one event can queue another, so a single pass may leave a rebuild or a reply half
    // done. Three passes give such follow-up work its turn. Delays that run on the test clock need
    // clock.advance() as well.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The result has to be added before finish(), since a finished promise takes no more results.
    // Settling afterwards lets the receiver react before the test looks at it.
    static void answer(const Request& request, const Reply& reply) {
        request.promise->addResult(reply);
        request.promise->finish();
        settle();
    }
    QUuid activeId() const { return view->viewModel().activeList()->id; }
    NoteEditorSlideInView* editor() const { return view->editor(); }
    // Keys go in at the cursor and do not replace what is there: typing "   " and then "Deep"
    // leaves "   Deep". Select the old text first where it should be replaced.
    void type(QWidget* target, const QString& text) const {
        target->setFocus();
        QTest::keyClicks(target, text);
    }
    // Sorted, so a comparison says which notes are shown and nothing about their order. The cast
    // is unchecked: the items must be NoteItemView objects.
    static QStringList cardTexts(const QList<QWidget*>& items) {
        QStringList texts;
        for (QWidget* item : items)
            texts << static_cast<NoteItemView*>(item)->note().noteText;
        texts.sort();
        return texts;
    }
};

TEST_F(NotesScreens, CardsAndRowsShowTheirNotesAndHandBackEachRequest) {
    addNote(store->activeList()->id, "alpha", 0, 200, "Idea");
    addNote(store->activeList()->id, "beta", 0, 100, "Gone tag", true);
    makeView();
    EXPECT_EQ(cardTexts(view->shownItems()), (QStringList{"alpha", "beta"}));
    EXPECT_TRUE(view->allPill()->isChecked());
    EXPECT_EQ(view->tagFilterMenu()->text(), "Tags ");

    // The bookmark button flips the stored flag and the rebuilt card shows it.
    auto* beta = static_cast<NotesCardRow*>(view->shownItems().last());
    // The order of the cards is not taken for granted: if the last one is not beta, the first must
    // be, as there are only two.
    if (beta->note().noteText != "beta")
        beta = static_cast<NotesCardRow*>(view->shownItems().first());
    EXPECT_EQ(beta->bookmarkButton()->accessibleName(), "Remove bookmark");
    beta->bookmarkButton()->click();
    settle();
    EXPECT_EQ(sql.rows("SELECT is_bookmarked FROM notes WHERE note_text = 'beta'"), QStringList{"0"});

    // Rows: the switch keeps the filters; a click on the text column opens the editor on that note.
    view->bookmarkedPill()->click();
    // No bookmark is left at this point: alpha never had one and beta has just lost its own, so
    // the filter leaves nothing to show.
    EXPECT_TRUE(view->emptyState());
    view->allPill()->click();
    view->viewToggle()->click();
    EXPECT_EQ(defaults().stringValue(NotesViewModel::viewModeKey), "list");
    // The tooltip names the mode the next click leads to, so in the list it speaks of cards.
    EXPECT_EQ(view->viewToggle()->toolTip(), "Switch to card view");
    ASSERT_EQ(view->shownItems().size(), 2);
    // After the toggle the shown items are list rows, which makes this cast right here where
    // NotesCardRow was right above.
    auto* row = static_cast<NotesListRow*>(view->shownItems().first());
    EXPECT_EQ(row->titleLabel()->text(), "title " + row->note().noteText);
    QTest::mouseClick(row->textColumn(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->titleLabel()->text(), "Edit Note");
    EXPECT_EQ(editor()->textBox()->text(), row->note().noteText);
}

TEST_F(NotesScreens, ListRowsArePressedByNameAndADragStoresTheNewOrder) {
    const QUuid list = store->activeList()->id;
    for (const auto& [text, order] : {std::pair{"a", 0}, {"b", 1}, {"c", 2}})
        addNote(list, text, order);
    // Set before makeView(), so the screen starts with rows and the toggle is not needed.
    defaults().setValue(NotesViewModel::viewModeKey, "list");
    makeView();
    // Left unsorted, unlike cardTexts(), because the order on screen is what this test is about.
    const auto rowTexts = [this] {
        QStringList texts;
        for (QWidget* row : view->shownItems())
            texts << static_cast<NotesListRow*>(row)->note().noteText;
        return texts;
    };
    ASSERT_EQ(rowTexts(), (QStringList{"a", "b", "c"}));
    // Looks the row up afresh on each call. A change to a note can rebuild the rows, so a pointer
    // kept from before the change might no longer be good.
    const auto row = [this](int place) { return static_cast<NotesListRow*>(view->noteRows()->rowAt(place)); };

    // The row's buttons answer their press action, as a screen reader would press them.
    ASSERT_TRUE(AccessibleControls::press(row(2), "Add bookmark"));
    settle();
    EXPECT_EQ(sql.rows("SELECT is_bookmarked FROM notes WHERE note_text = 'c'"), QStringList{"1"});
    EXPECT_EQ(row(2)->bookmarkButton()->accessibleName(), "Remove bookmark");

    // The last row dragged by its text onto the first goes to the top, and the drag opens no editor.
    QWidget* text = row(2)->textColumn();
    // The press lands inside the text of the third row and the release near the top of the first,
    // so the same column that opens the editor on a click must tell a drag from a click.
    dragPointer(text, {text->mapToGlobal(QPoint(5, 5)), row(0)->mapToGlobal(QPoint(20, 5))});
    settle();
    EXPECT_FALSE(editor());
    // Moving c from 2 to 0 pushes a from 0 to 1 and b from 1 to 2, so the stored order of all
    // three rows changes, not just that of the dragged one. The query sorts by text to keep the
    // expected list fixed.
    EXPECT_EQ(sql.rows("SELECT note_text || ':' || sort_order FROM notes ORDER BY note_text"),
              (QStringList{"a:1", "b:2", "c:0"}));
    EXPECT_EQ(rowTexts(), (QStringList{"c", "a", "b"}));

    // The title and text are the row's edit control.
    ASSERT_TRUE(AccessibleControls::press(view, "title b"));
    settle();
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->textBox()->text(), "b");
}

// Covers both ends of the copy indicator: an empty note never lights it, and a second copy while
// it is lit does not make it last longer.
TEST_F(NotesScreens, TheCopyIndicatorGoesOffASecondAfterTheCopyThatLitIt) {
    const NoteItem empty{.id = QUuid::createUuid(), .noteText = {}};
    NotesCardRow blank(empty, {tags, pasteboard, clock}, {});
    blank.copy();
    // Copying an empty note leaves the pasteboard without a value, so whatever a user had copied
    // before would not be lost to an empty string.
    EXPECT_FALSE(pasteboard.clipboard);
    EXPECT_FALSE(blank.showCopySuccess());

    const NoteItem note{.id = QUuid::createUuid(), .noteText = "copied text"};
    NotesListRow row(note, {tags, pasteboard, clock}, {});
    row.copyButton()->click();
    EXPECT_EQ(pasteboard.clipboard, "copied text");
    EXPECT_EQ(row.copyButton()->toolTip(), "Copied!");
    // The first copy is at 0 ms and the second at 600 ms. Another 400 ms brings the clock to 1000
    // ms, where the indicator is off although the second copy is only 400 ms old: the time counts
    // from the copy that lit it.
    clock.advance(600);
    row.copy();
    clock.advance(400);
    EXPECT_FALSE(row.showCopySuccess());
    EXPECT_EQ(row.copyButton()->toolTip(), "Copy note text");
}

TEST_F(NotesScreens, TheActionBarFollowsContentCommandAndVerification) {
    // One row of the table: the first four fields set up the panel and the last four are what its
    // action bar must show. The label and the enabled state are separate, since a button can carry
    // the right label and still be off.
    struct Case {
        bool isNew;
        QString text, command;
        bool verified;
        QString label, placeholder;
        bool enabled, fieldEnabled;
    };
    const QString noKey = "Add your OpenAI key in Settings to run AI enhancements";
    const QString noContent = "Add note content first...";
    const QString ready = "AI Command (e.g., 'Expand, make more concise or reword')";
    // The missing key outranks missing content: the first row lacks both and asks for the key.
    // Text of only spaces and line breaks counts as no content. A command of one space already
    // turns "Save" into "Enhance". Without a key a typed command switches the button off, while
    // plain saving of existing text stays possible, as the last two rows show.
    const Case cases[] = {
        {true, "", "", false, "Create", noKey, false, false},
        {true, " \n ", "", true, "Create", noContent, false, false},
        {false, "text", "", true, "Save", ready, true, true},
        {false, "text", " ", true, "Enhance", ready, true, true},
        {true, "text", "shorter", true, "Create with AI", ready, true, true},
        {false, "text", "shorter", false, "Enhance", noKey, false, false},
        {false, "text", "", false, "Save", noKey, true, false},
    };
    for (const Case& c : cases) {
        // Stored before the panel is built, so each panel starts in the verification state of its
        // row and nothing carries over from the row before.
        defaults().setValue(NoteEditorSlideInView::verifiedKey, c.verified);
        NoteEditorSlideInView panel(NoteItem{.id = QUuid::createUuid(), .noteText = c.text}, c.isNew,
                                    environment, {});
        panel.commandField()->setText(c.command);
        EXPECT_EQ(panel.primaryButton()->text(), c.label) << (c.text + "|" + c.command).toStdString();
        EXPECT_EQ(panel.primaryButton()->isEnabled(), c.enabled) << (c.text + "|" + c.command).toStdString();
        EXPECT_EQ(panel.commandField()->lineEdit()->placeholderText(), c.placeholder);
        // A command field that may not be used is read-only, so that is the property to ask for
        // here, not isEnabled().
        EXPECT_EQ(!panel.commandField()->lineEdit()->isReadOnly(), c.fieldEnabled)
            << (c.text + "|" + c.command).toStdString();
        // The panel is never shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the child would appear if the panel did.
        EXPECT_EQ(panel.settingsClickArea()->isVisibleTo(&panel), !c.verified);
        // A note not stored yet offers no copy, bookmark or delete.
        for (QToolButton* action : {panel.copyButton(), panel.bookmarkButton(), panel.deleteButton()})
            EXPECT_EQ(action->isVisibleTo(&panel), !c.isNew) << action->accessibleName().toStdString();
    }
}

TEST_F(NotesScreens, SaveHandsOnTrimmedFieldsAndCancelTheEditsAsTyped) {
    // Optionals tell a callback that never came from one that handed over an empty note.
    std::optional<NoteItem> saved, cancelled;
    // The values are picked so that each rule shows: spaces around the category, a creation time
    // far from the clock's, and a sort order other than 0.
    const NoteItem note{.id = QUuid::createUuid(),
                        .listId = QUuid::createUuid(),
                        .category = " Idea ",
                        .createdAt = QDateTime::fromSecsSinceEpoch(1),
                        .sortOrder = 7};
    NoteEditorSlideInView::Callbacks callbacks;
    callbacks.onSave = [&](const NoteItem& n) { saved = n; };
    callbacks.onCancel = [&](const NoteItem& n) { cancelled = n; };
    NoteEditorSlideInView panel(note, true, environment, callbacks);
    type(panel.descriptionField()->lineEdit(), "  Title  ");
    type(panel.voiceKeyField()->lineEdit(), " key ");
    panel.textBox()->editor()->setPlainText("\n body \n");
    // The callbacks only record, so the panel outlives Cancel with its text unchanged and the same
    // edits can then be saved. That lets both results be compared on one input.
    panel.cancelButton()->click();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->description, "  Title  ");
    EXPECT_EQ(cancelled->noteText, "\n body \n");
    panel.primaryButton()->click();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, note.id);
    EXPECT_EQ(saved->listId, note.listId);
    EXPECT_EQ(saved->description, "Title");
    EXPECT_EQ(saved->voiceKey, "key");
    EXPECT_EQ(saved->noteText, "body");
    // Only the typed fields are trimmed; the category is passed on with its spaces, so it still
    // equals the value it came with.
    EXPECT_EQ(saved->category, " Idea ");
    // For a new note the time and place are set at saving: the clock's time replaces second 1 and
    // the order 7 becomes 0. The id and the list stay those the note was opened with.
    EXPECT_EQ(saved->createdAt, clock.now());
    EXPECT_EQ(saved->sortOrder, 0);
    EXPECT_FALSE(panel.isSaving());
}

// Runs three requests through one panel: the first fails, the second succeeds and the third is
// answered after closing has begun. Each builds on the text and command the one before left
// behind.
TEST_F(NotesScreens, ARewriteReplacesTheTextAFailureKeepsItAndALateReplyIsDropped) {
    defaults().setValue(NoteEditorSlideInView::verifiedKey, true);
    int saves = 0;
    NoteEditorSlideInView::Callbacks callbacks;
    callbacks.onSave = [&](const NoteItem&) { ++saves; };
    NoteEditorSlideInView panel(NoteItem{.id = QUuid::createUuid(), .noteText = "draft"}, false, environment,
                                callbacks);
    type(panel.commandField()->lineEdit(), "shorter");
    panel.primaryButton()->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].text, "draft");
    EXPECT_EQ(requests[0].instruction, "shorter");
    EXPECT_TRUE(panel.isProcessingAI());
    // While a request is pending the text must stay as it was sent, since the reply will replace
    // it; typing in between would be lost. Cancel and copy are off for the same stretch.
    EXPECT_FALSE(panel.cancelButton()->isEnabled());
    EXPECT_TRUE(panel.textBox()->editor()->isReadOnly());
    EXPECT_FALSE(panel.copyButton()->isEnabled());

    answer(requests[0], std::unexpected(ProviderError::apiError(401, "Invalid API key")));
    EXPECT_EQ(panel.errorLabel()->text(), ProviderError::apiError(401, "Invalid API key").description());
    EXPECT_TRUE(panel.errorLabel()->isVisibleTo(&panel));
    EXPECT_EQ(panel.textBox()->text(), "draft");
    // The command survives a failure along with the text, so the next click can send the same
    // request again without retyping.
    EXPECT_EQ(panel.commandField()->text(), "shorter");
    EXPECT_FALSE(panel.isSaving());

    panel.primaryButton()->click();
    // The old error is gone as soon as the retry starts, before its reply is in.
    EXPECT_FALSE(panel.aiError());
    answer(requests[1], Reply(std::in_place, "done"));
    EXPECT_EQ(panel.textBox()->text(), "done");
    // A successful rewrite uses up the command. With the field empty the button goes back from
    // "Enhance" to "Save", and the new text is stored only when the user presses that; hence no
    // save has been counted yet.
    EXPECT_EQ(panel.commandField()->text(), "");
    EXPECT_EQ(panel.primaryButton()->text(), "Save");
    EXPECT_EQ(saves, 0);

    type(panel.commandField()->lineEdit(), "again");
    panel.primaryButton()->click();
    // Marks the panel as closing while the third request is still open. Its reply then finds a
    // panel that no longer takes it, and the text stays "done" instead of "late".
    panel.setClosing();
    answer(requests[2], Reply(std::in_place, "late"));
    EXPECT_EQ(panel.textBox()->text(), "done");
}

TEST_F(NotesScreens, WithoutAVerifiedKeyAClickOnTheCommandOpensTheProviderSettings) {
    // SetUp() removed the verified key and this test sets none, so the panel starts unverified and
    // its click area is active.
    NoteEditorSlideInView panel(NoteItem{.id = QUuid::createUuid(), .noteText = "x"}, false, environment, {});
    panel.resize(NoteEditorSlideInView::width, 600);
    // A real mouse press needs a laid-out widget, so this panel is sized and shown, unlike those
    // in the tests that only ask for state.
    panel.show();
    settle();
    QTest::mouseClick(panel.settingsClickArea(), Qt::LeftButton);
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(NotesScreens, ListNameDialogsHandOverTrimmedNamesAndBindOnlyEscape) {
    window.show();
    QStringList created;
    int cancelled = 0;
    auto* newList =
        new NotesNewListView([&](const QString& name) { created << name; }, [&] { ++cancelled; }, &window);
    newList->open();
    EXPECT_FALSE(newList->createButton()->isEnabled());
    type(newList->nameField()->lineEdit(), "   ");
    EXPECT_TRUE(newList->createButton()->isDisabledLook());
    type(newList->nameField()->lineEdit(), "Deep  work  ");
    // The name is valid by now, so an empty list after Return shows that the key is not bound, not
    // that the name was refused.
    QTest::keyClick(newList->nameField()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(created.isEmpty());
    ASSERT_TRUE(AccessibleControls::press(newList, "Create List"));
    // The field holds "   Deep  work  " after both rounds of typing. Trimming takes the outer
    // spaces and leaves the two inner ones.
    EXPECT_EQ(created, QStringList{"Deep  work"});
    // The dialog reports the name but does not close itself; whoever opened it has to call
    // dismiss().
    EXPECT_TRUE(newList->isVisible());
    QTest::keyClick(newList, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    newList->dismiss();

    const NotesList list{.id = QUuid::createUuid(), .name = "Work"};
    // The number is 1 here and 2 below: with 1 the dialog has no delete button at all, so callers
    // must expect a null pointer from deleteButton().
    auto* single = new NotesEditListView(
        list, 1, [](const QString&) {}, [] {}, &window);
    EXPECT_FALSE(single->deleteButton());
    single->dismiss();
    int deletes = 0;
    QStringList saved;
    auto* edit = new NotesEditListView(
        list, 2, [&](const QString& name) { saved << name; }, [&] { ++deletes; }, &window);
    edit->open();
    ASSERT_TRUE(edit->deleteButton());
    // Without the selection the blanks would be added to "Work" and the name would still be valid.
    // Replaced, the field is blank and Save goes off; "Home " typed after the two blanks is then
    // trimmed to "Home".
    edit->nameField()->lineEdit()->selectAll();
    type(edit->nameField()->lineEdit(), "  ");
    EXPECT_FALSE(edit->saveButton()->isEnabled());
    type(edit->nameField()->lineEdit(), "Home ");
    ASSERT_TRUE(AccessibleControls::press(edit, "Save"));
    EXPECT_EQ(saved, QStringList{"Home"});
    EXPECT_EQ(deletes, 0);
}

TEST_F(NotesScreens, TheListPickersSymbolsTakeTheAccentOfASchemeSwitchedToWhileItIsOpen) {
    window.show();
    const NotesList work{.id = QUuid::createUuid(), .name = "Work"};
    auto* picker = new NotesListSelectorDialog(
        {work, {.id = QUuid::createUuid(), .name = "Home"}}, work, [](const NotesList&) {}, [] {}, &window);
    picker->open();
    ASSERT_EQ(picker->rows().size(), 2);
    const ColorScheme before = Theme::schemeOf(picker);
    const ColorScheme other = before == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
    const QColor accent = Theme::color(NamedColor::AppAccentText, other);
    // If the accent were equal in both schemes, symbols left in the old colour would pass the
    // comparison below unnoticed.
    ASSERT_NE(accent, Theme::color(NamedColor::AppAccentText, before));
    // Collects the picture labels of the first row, skipping its text labels, whose pixmap is
    // null. That row is the selected list "Work", which is why a checkmark is expected beside the
    // folder.
    const auto symbols = [&] {
        QList<QImage> shown;
        for (const QLabel* label : picker->rows().first()->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                shown << label->pixmap().toImage();
        return shown;
    };
    const auto drawn = [&](const char* symbol, int size) {
        return Icons::pixmap(symbol, QSize(size, size), accent).toImage();
    };
    Readability::chooseScheme(other);
    settle();
    EXPECT_EQ(symbols(), (QList<QImage>{drawn("folder", 14), drawn("checkmark", 12)}));
    // The scheme is not tied to this window, so it is put back for the tests that follow in the
    // same process.
    Readability::chooseScheme(before);
    picker->dismiss();
}

// The view-mode toggle and the tag filter's menu, as they stand after a live switch: in the new scheme's
// colours, not in those of the scheme the screen was made in.
TEST_F(NotesScreens, TheViewToggleAndTagMenuSymbolsTakeTheSchemeSwitchedTo) {
    makeView();
    const ColorScheme before = Theme::schemeOf(view);
    const ColorScheme other = before == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
    // Draws the icon at the size of the expected picture, as images of different sizes never
    // compare equal.
    const auto image = [](const QIcon& icon, int size) { return icon.pixmap(size, size).toImage(); };
    Readability::chooseScheme(other);
    settle();
    EXPECT_EQ(
        image(view->viewToggle()->icon(), 19),
        Icons::pixmap("list.bullet", {19, 19}, Theme::color(NamedColor::AppTextSecondary, other)).toImage());
    QMenu* menu = view->tagFilterMenu()->menu();
    // Stands in for the user opening the menu: whatever the menu prepares at that moment is done,
    // without a popup that would hold the mouse and keyboard.
    Q_EMIT menu->aboutToShow();
    // Each tag's symbol, then "Manage" with the tag symbol, all in the primary text colour.
    const QColor primary = Theme::color(NamedColor::AppTextPrimary, other);
    QList<QImage> expected, shown;
    for (const Tag& tag : tags.tags())
        expected << TagSheetParts::symbol(tag.icon, 12, primary).toImage();
    expected << TagSheetParts::symbol("tag", 12, primary).toImage();
    // Separators carry no symbol and would put empty images among the expected ones.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            shown << image(action->icon(), 12);
    EXPECT_EQ(shown, expected);
    Readability::chooseScheme(before);
}

TEST_F(NotesScreens, DeleteConfirmationsAnswerReturnAndEscapeOnce) {
    window.show();
    int confirmed = 0, cancelled = 0;
    auto* note = new NoteDeleteConfirmationView(
        {}, [&] { ++confirmed; }, [&] { ++cancelled; }, &window);
    note->open();
    QTest::keyClick(note, Qt::Key_Return);
    // The dialog is still open after Return, as it leaves closing to its owner, so Escape reaches
    // it too. Each key must add exactly one to its own counter.
    QTest::keyClick(note, Qt::Key_Escape);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 1);
    note->dismiss();
    // The name holds a percent sign to show that it comes through unchanged and is not read as a
    // placeholder.
    EXPECT_EQ(
        NotesListDeleteConfirmationView::message("50% off"),
        "Are you sure you want to delete '50% off'? All notes in this list will be permanently deleted.");
    auto* list = new NotesListDeleteConfirmationView(
        {.name = "Work"}, [&] { ++confirmed; }, [&] { ++cancelled; }, &window);
    list->open();
    list->closeButton()->click();
    // The counters run on from the first dialog: the close button takes cancelled from 1 to 2 and
    // the Cancel button below takes it to 3, while confirmed stays at 1.
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(confirmed, 1);
    // Return on a focused Cancel cancels.
    QAbstractButton* cancel = nullptr;
    for (auto* button : list->findChildren<QAbstractButton*>())
        if (button->accessibleName() == "Cancel")
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    cancel->setFocus();
    // Focus decides here: Return acts on the focused button, so a user who has moved to Cancel
    // does not delete the list with it.
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(cancelled, 3);
    EXPECT_EQ(confirmed, 1);
    list->dismiss();
}

TEST_F(NotesScreens, ANewNoteIsStoredOnlyBySaveAndAFailedSaveKeepsTheEditorOpen) {
    makeView();
    EXPECT_EQ(view->emptyTitle()->text(), "No notes added yet");
    ASSERT_TRUE(AccessibleControls::press(view, "Note"));
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->titleLabel()->text(), "Create Note");
    EXPECT_EQ(editor()->category(), "General");
    QTest::mouseClick(view->backdrop(), Qt::LeftButton);
    // The closed editor is kept for this delay before it is dropped, so the clock has to pass it
    // before editor() can be null.
    clock.advance(NotesViewModel::editorDropDelayMs);
    settle();
    EXPECT_FALSE(editor());
    EXPECT_EQ(sql.rows("SELECT count(*) FROM notes"), QStringList{"0"});

    view->addNewNote();
    type(editor()->descriptionField()->lineEdit(), "  First  ");
    type(editor()->textBox()->editor(), "hello");
    ASSERT_TRUE(AccessibleControls::press(view, "Create"));
    settle();
    // Asks the view model and not editor(): the clock has not moved since the save, so the panel
    // itself may still be there.
    EXPECT_FALSE(view->viewModel().showingEditor());
    EXPECT_EQ(sql.rows("SELECT description || '|' || sort_order FROM notes"), QStringList{"First|0"});
    EXPECT_EQ(cardTexts(view->shownItems()), QStringList{"hello"});

    // A note whose list went away cannot be inserted: the editor says so and stays open.
    NoteItem orphan = view->viewModel().makeNewNote();
    // A fresh id matches no stored list, which makes the insert fail at the database while the
    // note itself is otherwise complete.
    orphan.listId = QUuid::createUuid();
    view->viewModel().openEditor(orphan);
    settle();
    type(editor()->textBox()->editor(), "mine");
    editor()->primaryButton()->click();
    EXPECT_TRUE(view->viewModel().showingEditor());
    EXPECT_TRUE(editor()->errorLabel()->isVisibleTo(editor()));
    EXPECT_EQ(editor()->textBox()->text(), "mine");
}

TEST_F(NotesScreens, DeletingAListGoesThroughItsConfirmation) {
    const QUuid myNotes = store->activeList()->id;
    const QUuid work = addList("Work", 5000);
    addNote(work, "work note");
    // Makes "Work" the active list before the screen is built, so Edit and Delete act on it and
    // the switch to the remaining list can be seen at the end.
    defaults().setValue(NotesManager::activeListKey, idText(work));
    makeView();
    EXPECT_EQ(view->listSelectorButton()->text(), "Work");
    ASSERT_TRUE(AccessibleControls::press(view, "Edit"));
    ASSERT_TRUE(AccessibleControls::press(view, "Delete"));
    settle();
    auto* confirmation = qobject_cast<NotesListDeleteConfirmationView*>(view->openSheet());
    ASSERT_TRUE(confirmation);
    // The first Delete only swaps the edit dialog for the confirmation; the note is still stored
    // until "Delete List" is pressed.
    EXPECT_EQ(sql.rows("SELECT count(*) FROM notes"), QStringList{"1"});
    ASSERT_TRUE(AccessibleControls::press(view, "Delete List"));
    settle();
    // The note goes with its list. The active list then falls back to the one that is left, both
    // in the stored key and on the selector button.
    EXPECT_EQ(sql.rows("SELECT count(*) FROM notes"), QStringList{"0"});
    EXPECT_EQ(sql.rows("SELECT name FROM note_lists"), QStringList{"My Notes"});
    EXPECT_EQ(activeKey(), idText(myNotes));
    EXPECT_EQ(view->listSelectorButton()->text(), "My Notes");
}

TEST_F(NotesScreens, CreatedTextOpensTheEditorOnlyWhileTheScreenIsShown) {
    const QUuid stored = addNote(store->activeList()->id, "spoken");
    makeView();
    // Posts as another part of the app would, through the shared centre, then settles so the
    // screen has reacted before the next check.
    const auto post = [&](const QVariantMap& info) {
        NotificationCenter::shared().post(Notifications::createNoteWithText, nullptr, info);
        settle();
    };
    post({{"noteText", ""}});
    EXPECT_FALSE(editor());
    // An id that is stored opens that note for editing. Further down an id that matches no note
    // leads to a new one, with the posted text placed in the voice key field.
    post({{"noteText", "spoken"}, {"noteId", idText(stored)}});
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->titleLabel()->text(), "Edit Note");
    view->closeEditor();
    post({{"noteText", "fresh words"}, {"noteId", idText(QUuid::createUuid())}});
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->titleLabel()->text(), "Create Note");
    EXPECT_EQ(editor()->voiceKeyField()->text(), "fresh words");
    view->closeEditor();
    // Lets the editor closed just above be dropped first, so the last check concerns only the post
    // made while the screen is hidden.
    clock.advance(NotesViewModel::editorDropDelayMs);
    view->hide();
    post({{"noteText", "ignored"}});
    EXPECT_FALSE(view->viewModel().showingEditor());
}

// Needs no database or window, so it does without the fixture. The list is kept by hand: a symbol
// newly used on these screens is covered only once it is added here. A failed name is printed and
// the loop goes on, so one run reports all that are absent.
TEST(NotesSymbols, EverySymbolTheScreensNameIsBundled) {
    for (const char* name : {"waveform",
                             "checkmark.circle.fill",
                             "doc.on.doc",
                             "bookmark.fill",
                             "bookmark",
                             "trash",
                             "tag",
                             "line.3.horizontal",
                             "list.bullet",
                             "square.grid.2x2",
                             "magnifyingglass",
                             "xmark.circle.fill",
                             "arrow.clockwise",
                             "plus.circle",
                             "bolt.horizontal",
                             "chevron.down",
                             "square.and.pencil",
                             "gear",
                             "sparkles",
                             "chevron.left",
                             "folder.badge.plus",
                             "folder.fill",
                             "folder",
                             "checkmark",
                             "note.text",
                             "plus.rectangle.on.folder",
                             "plus"})
        EXPECT_TRUE(Icons::contains(name)) << name;
}

} // namespace
