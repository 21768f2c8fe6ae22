/*
 * These tests drive a NotesViewModel over a store and compare what it reports with the rows in the
 * database and the values in the defaults. Time comes from a clock that the tests move by hand, so
 * delays and timestamps can be checked exactly. A reload is queued rather than run at once, so a
 * test acts, may check the old state, calls settle() to run the queued events and then checks the
 * new state. The refresh counter shows how many of those reloads took place.
 */
#include "notes/NotesFixture.h"

#include "core/Notifications.h"
#include "notes/NotesViewModel.h"
#include "platform/NotificationCenter.h"
#include "tags/TagsManager.h"

#include <QCoreApplication>

namespace {

// The model is declared after the tags manager it is built with, so it is destroyed first, and
// both are gone before the members of the base fixture are.
class NotesModel : public NotesFixture {
protected:
    TagsManager tags{services_.database(), services_.defaults(), clock};
    std::unique_ptr<NotesViewModel> model;

    // The store is made only when there is none yet, so a test can call make() first, prepare
    // lists and then put a model on top of them. A repeated call replaces the model but keeps the
    // store. The new model is constructed before the old one is destroyed.
    NotesViewModel& makeModel() {
        if (!store)
            make();
        model = std::make_unique<NotesViewModel>(*store, tags, services_.defaults(), clock);
        return *model;
    }
    static void settle() { QCoreApplication::processEvents(); }

    // Needs a model with an active list, because the optional is dereferenced unchecked. The sort
    // order 9 and the creation time of one second are deliberately unlike what an insert stores,
    // so a test can tell whether they were taken over.
    NoteItem newNote(const QString& text) {
        return {.id = QUuid::createUuid(),
                .listId = model->activeList()->id,
                .voiceKey = "key",
                .description = "title",
                .noteText = text,
                .category = "Idea",
                .createdAt = QDateTime::fromSecsSinceEpoch(1),
                .updatedAt = QDateTime::fromSecsSinceEpoch(1),
                .sortOrder = 9};
    }
};

TEST_F(NotesModel, ViewModeIsReadOnceWrittenBackAndStoredOnEveryChange) {
    // The match is exact: "List" with a capital falls back to "card", just as an empty or a
    // missing value does.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {"list", "list"}, {"card", "card"}, {"List", "card"}, {"", "card"}, {std::nullopt, "card"}};
    for (const auto& [stored, expected] : cases) {
        if (stored)
            defaults().setValue(NotesViewModel::viewModeKey, *stored);
        else
            defaults().remove(NotesViewModel::viewModeKey);
        makeModel();
        EXPECT_EQ(NotesViewModel::viewModeText(model->viewMode()), expected);
        // The fallback is also written back during construction: after starting with no value, the
        // key holds "card".
        EXPECT_EQ(defaults().stringValue(NotesViewModel::viewModeKey), expected);
    }
    model->setViewMode(NotesViewModel::ViewMode::list);
    EXPECT_EQ(defaults().stringValue(NotesViewModel::viewModeKey), "list");
    EXPECT_EQ(model->selectedFilter(), "all");
}

TEST_F(NotesModel, SavingInsertsNewNotesAndUpdatesOnlyTheContentOfExistingOnes) {
    makeModel();
    clock.advance(5000);
    // A new note whose text is nothing but white space is turned down before anything is stored.
    // The same kind of text is accepted further down, once the note exists.
    EXPECT_EQ(model->saveNote(newNote(" \t\n ")), NotesViewModel::SaveResult::nothingToSave);
    NoteItem note = newNote("first");
    ASSERT_EQ(model->saveNote(note), NotesViewModel::SaveResult::saved);
    // The note carried sort order 9, yet the row has 0: an insert takes the category from the note
    // but not its position. The creation time likewise becomes the clock's, not the note's one
    // second.
    EXPECT_EQ(sql.value("SELECT sort_order || '|' || uses || '|' || category FROM notes"), "0|0|Idea");
    EXPECT_EQ(store->noteById(note.id)->createdAt, clock.now());
    // Judged by the store: before the queued refresh the same note is already stored, and is updated.
    EXPECT_FALSE(model->isNew(note));
    EXPECT_EQ(model->saveNote(note), NotesViewModel::SaveResult::saved);
    EXPECT_EQ(sql.value("SELECT count(*) FROM notes"), "1");
    settle();
    EXPECT_EQ(model->refreshCounter(), 2); // one per save
    EXPECT_FALSE(model->isNew(note));

    // Written behind the model's back, so that a save which touched these columns would show: the
    // note in hand still says sort order 9, while the row must keep 4 and its 3 uses.
    ASSERT_TRUE(sql.exec("UPDATE notes SET sort_order = 4, uses = 3"));
    clock.advance(5000);
    note.noteText = "   "; // allowed for a stored note
    note.isBookmarked = true;
    // An unknown list on a stored note does not make the save fail, as it would for a new one. The
    // update ignores it, and the row stays in its list.
    note.listId = QUuid::createUuid();
    ASSERT_EQ(model->saveNote(note), NotesViewModel::SaveResult::saved);
    const NoteItem stored = *store->noteById(note.id);
    EXPECT_EQ(stored.noteText, "   ");
    EXPECT_TRUE(stored.isBookmarked);
    EXPECT_EQ(stored.listId, model->activeList()->id);
    EXPECT_EQ(stored.sortOrder, 4);
    EXPECT_EQ(stored.updatedAt, clock.now());
    EXPECT_EQ(sql.value("SELECT uses FROM notes"), "3");
}

TEST_F(NotesModel, ASaveIntoAGoneListFailsAndANoteStoredInAnotherListIsUpdatedThere) {
    makeModel();
    NoteItem orphan = newNote("orphan");
    orphan.listId = QUuid::createUuid();
    EXPECT_EQ(model->saveNote(orphan), NotesViewModel::SaveResult::failed);
    settle();
    // A failed save queues no refresh, so the counter is still 0 after the events have run.
    EXPECT_EQ(model->refreshCounter(), 0);

    // Whether a note is new is the store's answer, whichever list shows: no second row of that id.
    const auto other = store->createList("Other");
    const QUuid elsewhere = addNote(other->id, "elsewhere");
    NoteItem same = newNote("changed");
    same.id = elsewhere;
    EXPECT_FALSE(model->isNew(same));
    EXPECT_EQ(model->saveNote(same), NotesViewModel::SaveResult::saved);
    // One row with the new text proves an update in place. The list id in the note was that of the
    // active list, not the one holding the row.
    EXPECT_EQ(sql.rows("SELECT note_text FROM notes"), QStringList{"changed"});
}

TEST_F(NotesModel, DeletingTheActiveListMakesTheNewestRemainingOneActive) {
    make();
    const QUuid myNotes = store->activeList()->id;
    // Moving the clock between the lists gives them distinct creation times, so "newest" is
    // unambiguous: My Notes, then Work, then Home.
    clock.advance(1000);
    const auto work = store->createList("Work");
    clock.advance(1000);
    const auto home = store->createList("Home");
    makeModel();
    model->setActiveList(*work);
    settle();

    ASSERT_TRUE(model->deleteList(myNotes)); // not active: stays on Work
    EXPECT_EQ(model->activeList()->name, "Work");
    ASSERT_TRUE(model->deleteList(work->id));
    // Home is the only list left at this point. The stored key must follow the model, or the next
    // start would look for a deleted list.
    EXPECT_EQ(model->activeList()->name, "Home");
    EXPECT_EQ(activeKey(), idText(home->id));
    ASSERT_TRUE(model->deleteList(home->id));
    EXPECT_FALSE(model->activeList().has_value());
    EXPECT_TRUE(model->lists().isEmpty());
}

TEST_F(NotesModel, RefreshRunsLaterOncePerCallAndNeverAfterTheModelIsGone) {
    makeModel();
    model->refresh();
    model->refresh();
    // Nothing is reloaded inside the call itself. The two requests are not merged either, so the
    // counter goes from 0 straight to 2 once the events run.
    EXPECT_EQ(model->refreshCounter(), 0);
    settle();
    EXPECT_EQ(model->refreshCounter(), 2);

    model->refresh();
    model.reset();
    settle(); // a queued refresh of a destroyed model does nothing (and does not crash)

    makeModel();
    addNote(model->activeList()->id, "imported");
    // This notification reloads the notes without raising the counter. The new model starts at 0
    // and stays there, although the added note now shows.
    NotificationCenter::shared().post(Notifications::promptUsed);
    settle();
    EXPECT_EQ(model->activeList()->notes.size(), 1);
    EXPECT_EQ(model->refreshCounter(), 0);
}

// The model follows the store: a note another caller (a voice command, a file transcription) stores or
// deletes comes in through the store's announcement, without the model being told.
TEST_F(NotesModel, ChangesStoredByOthersAreFollowedThroughTheStoresAnnouncement) {
    makeModel();
    NoteItem spoken = newNote("spoken");
    ASSERT_TRUE(store->insertNote(spoken));
    EXPECT_TRUE(model->activeList()->notes.isEmpty()) << "reloaded on a later turn";
    settle();
    EXPECT_EQ(textsOf(model->activeList()->notes), QStringList{"spoken"});
    EXPECT_EQ(model->refreshCounter(), 1);

    spoken.noteText = "edited";
    ASSERT_TRUE(store->updateNoteContent(spoken));
    settle();
    EXPECT_EQ(textsOf(model->activeList()->notes), QStringList{"edited"});

    NoteItem orphan = newNote("orphan");
    orphan.listId = QUuid::createUuid();
    EXPECT_FALSE(store->insertNote(orphan)); // nothing stored, nothing announced
    settle();
    // Still 2: one for the insert and one for the edit. The rejected insert added none, and the
    // deletion below makes it 3.
    EXPECT_EQ(model->refreshCounter(), 2);

    ASSERT_TRUE(store->deleteNote(spoken.id));
    settle();
    EXPECT_TRUE(model->activeList()->notes.isEmpty());
    EXPECT_EQ(model->refreshCounter(), 3);
}

TEST_F(NotesModel, ReopeningTheEditorWithinTheDropDelayKeepsItsNote) {
    makeModel();
    const NoteItem first = newNote("first");
    model->openEditor(first);
    model->closeEditor();
    clock.advance(300);
    EXPECT_EQ(model->editedNote(), first); // still sliding out
    const NoteItem second = newNote("second");
    model->openEditor(second);
    // The first close was 800 ago by now, 300 plus 500, which is past the drop delay. Its pending
    // drop must therefore not take away the note opened since.
    clock.advance(500);
    EXPECT_EQ(model->editedNote(), second);
    EXPECT_TRUE(model->showingEditor());

    model->closeEditor();
    // The note is kept for 499 after closing and dropped at exactly 500, which pins the delay from
    // both sides.
    clock.advance(499);
    EXPECT_TRUE(model->editedNote().has_value());
    clock.advance(1);
    EXPECT_FALSE(model->editedNote().has_value());
}

TEST_F(NotesModel, CreatedTextOpensTheStoredNoteElseANewOneInAListThatExists) {
    makeModel();
    const QUuid stored = addNote(model->activeList()->id, "spoken");
    const auto info = [](const QVariant& text, const QVariant& id) {
        QVariantMap map{{"noteText", text}};
        if (id.isValid())
            map.insert("noteId", id);
        return map;
    };
    EXPECT_EQ(model->noteForCreatedText(info("spoken", idText(stored)))->id, stored);
    // The id is matched whatever the case of its letters.
    EXPECT_EQ(model->noteForCreatedText(info("spoken", idText(stored).toLower()))->id, stored);
    // Without usable text there is no note to open, even if the id names a stored one. Empty text,
    // a number in place of text and an empty map all give nothing.
    EXPECT_FALSE(model->noteForCreatedText(info("", idText(stored))).has_value());
    EXPECT_FALSE(model->noteForCreatedText(info(5, idText(stored))).has_value());
    EXPECT_FALSE(model->noteForCreatedText({}).has_value());

    // The active list is gone: the new note goes to the newest list, which becomes active.
    defaults().setValue(NotesManager::activeListKey, idText(QUuid::createUuid()));
    // The key now names a list that does not exist, and the model has to read it again to notice.
    model->loadLists();
    const auto fresh = model->noteForCreatedText(info("new words", idText(QUuid::createUuid())));
    ASSERT_TRUE(fresh.has_value());
    // The created text fills both the voice key and the body of a new note, and an unknown id is
    // no obstacle to making one.
    EXPECT_EQ(fresh->voiceKey, "new words");
    EXPECT_EQ(fresh->noteText, "new words");
    EXPECT_EQ(fresh->category, "General");
    ASSERT_TRUE(model->activeList().has_value());
    EXPECT_EQ(fresh->listId, model->activeList()->id);
    // Saving succeeds only because the note was given a list that is really there; a made-up list
    // id would give failed.
    EXPECT_EQ(model->saveNote(*fresh), NotesViewModel::SaveResult::saved);
}

} // namespace
