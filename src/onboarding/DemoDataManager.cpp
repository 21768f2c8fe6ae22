/*
 * Fills the stores once with an example note, task, mode and a set of spoken-symbol snippets,
 * guarded by a flag in the defaults. The four steps are independent: each looks for its own
 * example first and returns early if it finds one, so a run cut short before the flag is set can
 * be repeated without doubling what was stored. Existing user data decides how much each step
 * does, from adding beside it to leaving the store alone.
 */
#include "onboarding/DemoDataManager.h"

#include "core/StoredJsonList.h"
#include "core/StoredValue.h"
#include "modes/ModeDatabase.h"
#include "notes/NotesManager.h"
#include "platform/UserDefaults.h"
#include "tasks/TasksManager.h"
#include "tools/SharedRecordList.h"
#include "tools/VocabularyReplacement.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>

namespace {

// Used both for a newly created list and as the new name of a list that still has the default one.
const QString notesListName = QStringLiteral("Notes");
// This key and the description below also serve to recognise the example later. If either text
// changes, notes stored with the old one may no longer be found by the duplicate check.
const QString exampleVoiceKey = QStringLiteral("voice key");
const QString exampleNoteDescription = QStringLiteral("Example Note");
const QString exampleNoteText = QStringLiteral(
    "I'm a developer working with modern web technologies including React, TypeScript, and cloud platforms. "
    "Please provide detailed technical responses with code examples, assume intermediate programming "
    "experience, and include best practices and potential gotchas in your explanations. Prioritize "
    "maintainable and scalable solutions.");

const QString tasksListName = QStringLiteral("Tasks");
// The task's title is its only mark of identity in the duplicate check.
const QString exampleTaskTitle = QStringLiteral("Example Task");
const QString exampleTaskDescription =
    QStringLiteral("Add WebSocket support for push notifications. Include user preferences for notification "
                   "types, proper error handling for connection failures, and fallback to polling.");

const QString exampleModeName = QStringLiteral("Email");
const QString exampleModePrompt =
    QStringLiteral("Convert this spoken text into a professional email with proper "
                   "subject line, greeting, body paragraphs, and closing.");

// The names the mode store keeps as its default set.
bool isDefaultModeName(const QString& name) {
    // The comparison is exact and case-sensitive, so a mode named "voice" counts as the user's
    // own.
    return name == QLatin1String("Voice") || name == QLatin1String("Message");
}

} // namespace

DemoDataManager::DemoDataManager(Stores stores) : stores_(std::move(stores)) {}

const QList<std::pair<QString, QString>>& DemoDataManager::demoSnippets() {
    // Built on the first call and shared by reference afterwards. Different phrases may give the
    // same symbol, as "hyphen" and "minus" do, so a pair is identified by both halves.
    static const QList<std::pair<QString, QString>> pairs = {
        {"comma", ","},         {"question mark", "?"}, {"exclamation point", "!"},
        {"colon", ":"},         {"hyphen", "-"},        {"dash", "\u2014"},
        {"underscore", "_"},    {"dot", "."},           {"semicolon", ";"},
        {"open paren", "("},    {"close paren", ")"},   {"quote", "\""},
        {"single quote", "'"},  {"backtick", "`"},      {"open bracket", "["},
        {"close bracket", "]"}, {"open curly", "{"},    {"close curly", "}"},
        {"forward slash", "/"}, {"back slash", "\\"},   {"equals", "="},
        {"plus", "+"},          {"minus", "-"},         {"asterisk", "*"},
        {"ampersand", "&"},     {"at sign", "@"},       {"hash", "#"},
        {"dollar sign", "$"},   {"percent", "%"},       {"pipe", "|"},
        {"greater than", ">"},  {"less than", "<"},     {"caret", "^"},
        {"tilde", "~"},
    };
    return pairs;
}

void DemoDataManager::createDemoDataIfNeeded() {
    // Once the flag is set, examples the user has deleted do not come back.
    if (stores_.defaults.boolValue(demoDataKey))
        return;
    createDemoNote();
    createDemoTask();
    createDemoMode();
    createDemoSnippets();
    // Set whatever the steps achieved: a failed step is not retried at every start.
    stores_.defaults.setValue(demoDataKey, true);
}

void DemoDataManager::createDemoNote() {
    NotesManager& notes = stores_.notes;
    const QList<NotesList> lists = notes.allLists();
    NotesList list;
    if (lists.isEmpty()) {
        const auto created = notes.createList(notesListName);
        // Without a list there is nowhere to put the note, so the step ends. The other steps still
        // run.
        if (!created)
            return;
        list = *created;
        // Only a list created here is made active; with existing lists the user's choice stays as
        // it was.
        stores_.defaults.setValue(NotesManager::activeListKey, StoredValue::uuidText(list.id));
    } else {
        list = lists.first();
        // A list the user has named is left alone. If the rename fails, the old name stays and the
        // note still goes in, because the id is the same either way.
        if (list.name == QLatin1String(NotesManager::defaultListName)) {
            NotesList renamed = list;
            renamed.name = notesListName;
            if (notes.renameList(renamed))
                list = renamed;
        }
    }

    const QList<NoteItem> existing = notes.notesInList(list.id);
    // Either match is enough: a user's note with the key "voice key" blocks the example even if
    // its description differs. Only the first list is searched.
    if (std::ranges::any_of(existing, [](const NoteItem& note) {
            return note.voiceKey == exampleVoiceKey || note.description == exampleNoteDescription;
        }))
        return;
    NoteItem note;
    note.id = QUuid::createUuid();
    note.listId = list.id;
    note.voiceKey = exampleVoiceKey;
    note.description = exampleNoteDescription;
    note.noteText = exampleNoteText;
    note.category = QStringLiteral("General");
    notes.insertNote(note);
}

void DemoDataManager::createDemoTask() {
    TasksManager& tasks = stores_.tasks;
    const QList<TaskList> lists = tasks.reloadTaskLists();
    TaskList list;
    if (lists.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTime();
        // The id is made here, so the list can be activated and given the task without reading it
        // back.
        list = TaskList{QUuid::createUuid(), tasksListName, {}, now, now, std::nullopt, std::nullopt};
        tasks.createTaskList(list);
        tasks.setActiveList(list.id);
    } else {
        list = lists.first();
    }

    // Unlike the notes step, this one never renames an existing list; it only adds to the first.
    if (std::ranges::any_of(tasks.tasksInList(list.id),
                            [](const TaskItem& task) { return task.title == exampleTaskTitle; }))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    TaskItem task;
    task.id = QUuid::createUuid();
    task.title = exampleTaskTitle;
    task.description = exampleTaskDescription;
    task.status = TaskStatus::todo;
    task.createdAt = now;
    task.updatedAt = now;
    task.listId = list.id;
    task.sortOrder = 0;
    // The lists are read again only after a successful insert, and the result is not used here.
    if (tasks.addTask(task))
        tasks.reloadTaskLists();
}

void DemoDataManager::createDemoMode() {
    ModeDatabase& modes = stores_.modes;
    const QList<Mode> existing = modes.loadAllModes();
    // This check must come before the deletion below, so that a table already holding "Email"
    // loses nothing.
    if (std::ranges::any_of(existing, [](const Mode& mode) { return mode.name == exampleModeName; }))
        return;
    // The store's default pair gives way to the example only on a fresh table; a user who has modes of
    // their own keeps every one.
    const bool onlyDefaultSet =
        std::ranges::all_of(existing, [](const Mode& mode) { return isDefaultModeName(mode.name); });
    // With "Voice" and "Message" alone, both are deleted. With "Voice" and one custom mode, both
    // stay. An empty table also passes the test, but the loop then has nothing to do.
    if (onlyDefaultSet)
        for (const Mode& mode : existing)
            modes.deleteMode(mode.id);

    Mode mode;
    mode.name = exampleModeName;
    mode.prompt = exampleModePrompt;
    // The callback is optional and runs only after the save has succeeded.
    if (modes.saveMode(mode) && stores_.modesChanged)
        stores_.modesChanged();
}

void DemoDataManager::createDemoSnippets() {
    // A stored value that does not decode whole may be the user's snippets in a form this version cannot
    // read: it is left exactly as it is.
    const auto decoded = StoredJsonList::decodeWithReport<VocabularyReplacement>(
        stores_.defaults.dataValue(VocabularyReplacement::storageKey));
    if (decoded.hadUnreadableParts)
        return;
    const auto present = [&](const std::pair<QString, QString>& pair) {
        // Both halves must match, so a user's "comma" that gives ";" does not count as a demo
        // snippet.
        return std::ranges::any_of(decoded.list, [&](const VocabularyReplacement& entry) {
            return entry.input == pair.first && entry.replacement == pair.second;
        });
    };
    // A single matching pair holds back the whole set of 34, so a partly kept set is not topped
    // up.
    if (std::ranges::any_of(demoSnippets(), present))
        return;

    QList<VocabularyReplacement> added;
    for (const auto& [input, replacement] : demoSnippets())
        added << VocabularyReplacement{QUuid::createUuid(), input, replacement};
    // Through the shared list, which saves once and posts "SnippetsChanged" for open screens and the prompt.
    stores_.snippets.reload();
    // The reload comes first so that the shared list holds the stored entries before the new ones
    // are added behind them and saved.
    stores_.snippets.append(added);
}
