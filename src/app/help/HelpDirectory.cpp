/*
 * Decides what the help screen lists for a given search and words the entries, without touching a
 * widget. visibility() is the centre: it runs the matchers over notes, tasks and tools, sorts the
 * notes that pass and returns one result for the screen to apply. The row functions turn notes,
 * tasks and fixed commands into Row values, taking spoken phrases from shared constants or
 * toolCommandPhrase, so that the text and the shortcut of a command agree. Apart from constant
 * tables, nothing here keeps state between calls.
 */
#include "app/help/HelpDirectory.h"

#include "core/RawValue.h"

#include <algorithm>

namespace HelpDirectory {

bool contains(const QString& text, const QString& search) {
    return text.contains(search, Qt::CaseInsensitive);
}

int noteCategoryPriority(const QString& category) {
    static const QStringList ranked{QStringLiteral("General"), QStringLiteral("Note"), QStringLiteral("Code"),
                                    QStringLiteral("Substitute")};
    // The position in the list is the rank, so reordering it reorders the notes. "Code" gives 2,
    // while "code" or "Bug" is not found and ends up at 4, behind the named ones; that 4 must not
    // fall below the list's length.
    const qsizetype rank = ranked.indexOf(category);
    return rank < 0 ? 4 : int(rank);
}

void sortNotesByCategory(QList<NoteItem>& notes) {
    // A "Note" from yesterday comes before a "Code" from today, as the time is compared only
    // within one rank. Unlisted categories share rank 4 and therefore mix by time.
    std::stable_sort(notes.begin(), notes.end(), [](const NoteItem& a, const NoteItem& b) {
        const int rankA = noteCategoryPriority(a.category);
        const int rankB = noteCategoryPriority(b.category);
        if (rankA != rankB)
            return rankA < rankB;
        return a.updatedAt > b.updatedAt;
    });
}

bool noteMatchesSearch(const NoteItem& note, const QString& search) {
    if (search.isEmpty())
        return true;
    return contains(note.description, search) || contains(note.noteText, search) ||
           contains(note.voiceKey, search) || contains(note.category, search);
}

bool taskMatchesSearch(const TaskItem& task, const QString& search, bool taskWordSearched) {
    if (search.isEmpty())
        return true;
    // The status is matched through its raw value, so typing a piece of that word finds the tasks
    // in that state.
    if (contains(task.title, search) || contains(task.description, search) ||
        contains(toRawValue(task.status), search))
        return true;
    return taskWordSearched;
}

const QList<HelpTool>& helpTools() {
    // Built on the first call and kept, so the returned reference stays valid. The ids have to
    // match those in toolCommandPhrase, or a tool loses its phrase in the search.
    static const QList<HelpTool> tools{
        {"perplexity", "sparkles.square.filled.on.square", "Perplexity Search",
         "Web search AI for researching and troubleshooting", "waveform"},
        {"llm", "brain.head.profile", "AI Assistant", "General-purpose AI assistant for any task",
         "waveform"},
        {"command", "highlighter", "Editor Assistant", "AI-powered editing for code and content", "waveform"},
    };
    return tools;
}

// An unknown id yields nothing, which toolMatchesSearch tolerates; toolCommandRows dereferences
// the result without a test, so the three ids it asks for must stay listed here.
std::optional<QString> toolCommandPhrase(const QString& toolId) {
    if (toolId == QLatin1String("perplexity"))
        return QStringLiteral("tolva perplexity");
    if (toolId == QLatin1String("llm"))
        return QStringLiteral("tolva assistant");
    if (toolId == QLatin1String("command"))
        return QStringLiteral("tolva edit");
    return std::nullopt;
}

bool toolMatchesSearch(const HelpTool& tool, const QString& search, bool toolsLoaded) {
    // Tested before the empty search, so the section stays out until the tools are loaded, even
    // when nothing is typed.
    if (!toolsLoaded)
        return false;
    if (search.isEmpty())
        return true;
    if (contains(tool.name, search) || contains(tool.description, search))
        return true;
    if (const std::optional<QString> phrase = toolCommandPhrase(tool.id); phrase && contains(*phrase, search))
        return true;
    // Here the keyword is the text searched: a piece of "assistant" finds every tool.
    for (const QString& keyword :
         {QStringLiteral("tool"), QStringLiteral("ai"), QStringLiteral("assistant"), tool.name.toLower()}) {
        // A search of "sist" lies within "assistant" and passes for every tool; "ai tools" fails
        // here, since no keyword contains it whole.
        if (contains(keyword, search))
            return true;
    }
    return false;
}

Visibility visibility(const QString& search, const QList<NoteItem>& customNotes,
                      const std::optional<TaskList>& currentTaskList, bool toolsLoaded) {
    Visibility shown;
    const bool searchEmpty = search.isEmpty();
    // Text and search change places here: "my tasks" contains "task" and counts, "tas" does not.
    shown.taskWordSearched = contains(search, QStringLiteral("task"));
    shown.community = searchEmpty;
    // The search must be one unbroken piece of the keyword string: "voice hotkey" shows the block,
    // "hotkey voice" does not.
    shown.howTo = searchEmpty || contains(helpTopicKeywords, search);

    for (const NoteItem& note : customNotes) {
        if (noteMatchesSearch(note, search))
            shown.notes.append(note);
    }
    sortNotesByCategory(shown.notes);

    // With a list, the section shows for at least one match or for the word "task", so a list
    // without tasks stays hidden while the search is empty. Without a list, only the word brings
    // the section up.
    if (currentTaskList) {
        for (const TaskItem& task : currentTaskList->tasks) {
            if (taskMatchesSearch(task, search, shown.taskWordSearched))
                shown.tasks.append(task);
        }
        if (!shown.tasks.isEmpty() || shown.taskWordSearched)
            shown.taskSection = Visibility::TaskSection::withList;
    } else if (shown.taskWordSearched) {
        shown.taskSection = Visibility::TaskSection::withoutList;
    }

    shown.tools = std::ranges::any_of(
        helpTools(), [&](const HelpTool& tool) { return toolMatchesSearch(tool, search, toolsLoaded); });
    return shown;
}

DescriptionParts splitExample(const QString& description) {
    const qsizetype at = description.indexOf(QLatin1String("Example:"), 0, Qt::CaseSensitive);
    if (at < 0)
        return {description, std::nullopt};
    DescriptionParts parts;
    // "Say it. \nExample: [X]" gives the lead "Say it. \n", untrimmed, and the example "Example:
    // [X]". A text that opens with "Example:" has nothing before it, so lead stays absent.
    const QString lead = description.left(at);
    if (!lead.trimmed().isEmpty())
        parts.lead = lead;
    parts.example = description.mid(at);
    return parts;
}

namespace {

struct CategoryLook {
    QString icon;
    RowAccent accent;
};

CategoryLook categoryLook(const QString& category) {
    // Lower-cased first, unlike the exact match in noteCategoryPriority: "code" gets the code icon
    // yet sorts with the unlisted categories. "General" has no case of its own and takes the
    // default look.
    const QString key = category.toLower();
    if (key == QLatin1String("note"))
        return {"note.text", RowAccent::green};
    if (key == QLatin1String("code"))
        return {"chevron.left.forwardslash.chevron.right", RowAccent::purple};
    if (key == QLatin1String("bug"))
        return {"ant", RowAccent::accent};
    if (key == QLatin1String("substitute"))
        return {"arrow.triangle.swap", RowAccent::accent};
    return {"text.bubble", RowAccent::accent};
}

// The arguments fill Row by position, so a field inserted in the middle of Row would shift them.
// The strings are taken by value to be moved on.
Row commandRow(QString icon, QString title, QString description, QString shortcut, int padding) {
    return Row{std::move(icon),
               std::move(title),
               std::move(description),
               std::move(shortcut),
               QStringLiteral("waveform"),
               RowAccent::accent,
               padding};
}

} // namespace

// Each description carries the exact word "Example:", the mark at which splitExample cuts. The
// phrase is upper-cased inside the example and left as it is in the shortcut.
QList<Row> noteCommandRows() {
    return {
        commandRow("text.bubble", "Insert Note",
                   "Insert a saved note into your voice transcription using its custom voice key. \n"
                   "Example: Can you use this format [" +
                       insertNotePhrase.toUpper() +
                       " NOTENAME] to insert the note into your voice transcription.",
                   insertNotePhrase + " [voice_key]", 20),
        commandRow("plus.bubble", "Create New Note",
                   "Create a new note by saying " + createNotePhrase +
                       ", and then the your message. AI will update the voice key and title for you "
                       "automatically. \nExample: [" +
                       createNotePhrase.toUpper() + "] Fix the login error.",
                   createNotePhrase + " [message]", 20),
        commandRow(
            "doc.on.doc", "Create Note from Highlighted Text",
            "Highlight any text and say " + copyNotePhrase +
                " to create a new note with the highlighted text. AI will update the voice key and title "
                "for you automatically. \nExample: [" +
                copyNotePhrase.toUpper() + "] to save your highlighted text as a new note.",
            copyNotePhrase, 20),
    };
}

Row noteRow(const NoteItem& note) {
    const CategoryLook look = categoryLook(note.category);
    // Without a voice key there is no phrase to speak: the chip reads "No keyword" and loses its
    // icon. With the key "login" it reads "tolva insert note login".
    const bool hasKey = !note.voiceKey.isEmpty();
    return Row{
        .icon = look.icon,
        .title = note.description.isEmpty() ? "Unnamed " + note.category : note.description,
        .description = NoteText::shortened(note.noteText, 60),
        .shortcut = hasKey ? insertNotePhrase + ' ' + note.voiceKey : QStringLiteral("No keyword"),
        .shortcutIcon = hasKey ? std::optional<QString>(QStringLiteral("waveform")) : std::nullopt,
        .accent = look.accent,
        .descriptionTrailingPadding = 20,
    };
}

QList<Row> taskCommandRows() {
    return {
        commandRow(
            "checkmark.circle", "Insert Task",
            "Insert a task from your active task list using the task number. AI will update the title for "
            "you automatically. \nExample: Next, I would like you to complete this task [" +
                insertTaskPhrase.toUpper() + " 10]",
            insertTaskPhrase + " [number]", 60),
        commandRow("plus.circle", "Create Task",
                   "Easily create a new task by saying " + createTaskPhrase +
                       " followed by your task description. AI will update the title for you automatically.\n"
                       "Example: [" +
                       createTaskPhrase.toUpper() + "] Refactor the API authentication module",
                   createTaskPhrase + " [task message]", 60),
    };
}

// The spoken number is the position plus one: index 0 gives "tolva insert task 1". Statuses other
// than in progress and done keep the plain circle.
Row taskRow(const TaskItem& task, int index) {
    QString icon = QStringLiteral("circle");
    RowAccent accent = RowAccent::accent;
    if (task.status == TaskStatus::inProgress) {
        icon = QStringLiteral("circle.lefthalf.filled");
    } else if (task.status == TaskStatus::done) {
        icon = QStringLiteral("checkmark.circle.fill");
        accent = RowAccent::green;
    }
    return Row{
        .icon = icon,
        .title = task.title,
        .description = task.description.isEmpty() ? std::nullopt : std::optional<QString>(task.description),
        .shortcut = insertTaskPhrase + ' ' + QString::number(index + 1),
        .shortcutIcon = QStringLiteral("waveform"),
        .accent = accent,
        .descriptionTrailingPadding = 60,
    };
}

QList<Row> toolCommandRows() {
    const QString search = *toolCommandPhrase("perplexity");
    const QString assistant = *toolCommandPhrase("llm");
    const QString edit = *toolCommandPhrase("command");
    return {
        commandRow(
            "sparkles.square.filled.on.square", "AI Search",
            "Insert AI-assisted web research like bug fixes or explanations directly into your voice "
            "transcription. If you want source references in your response tick the 'Include Sources' box "
            "in the tool settings page. \nExample: There is still an issue in the login flow. This might "
            "help. [" +
                search.toUpper() + "] provide the best approach to setting up a login flow in React",
            search + " [message]", 60),
        commandRow(
            "brain.head.profile", "AI Assistant",
            "Ask the AI Assistant to help with coding tasks like generating examples, writing functions, "
            "explaining concepts, or debugging issues directly in your voice transcription. \nExample: "
            "Here's some sample data that you can use [" +
                assistant.toUpper() + "] create me 10 sample records for test users in CSV format",
            assistant + " [message]", 60),
        commandRow(
            "highlighter", "AI Edit",
            "Use the AI Editor to reformat or update highlighted text with your voice. Just highlight any "
            "text and tell the AI what you need. \nExample: [" +
                edit.toUpper() + "] Can you expand this section and make it more concise?",
            edit + " [message]", 60),
    };
}

// File matching has no phrase to speak, so its shortcut is an empty string rather than an absent
// one, which keeps a chip with only the icon.
QList<Row> projectFilesRows() {
    return {
        Row{"list.bullet.rectangle.portrait", "File Map",
            "Include your project file map directly in your voice transcriptions. \nExample: Here's the "
            "projects "
            "current folder structure [" +
                fileMapPhrase.toUpper() + "]",
            fileMapPhrase.toLower(), QStringLiteral("waveform"), RowAccent::accent, 60},
        Row{"doc.text", "File Path Matching",
            "Use any file name and it will be updated with the file correct path. \nExample: Say 'Update "
            "background color in styles.css' and the full project path will be added for reference... "
            "'Update "
            "background color in static/css/styles.css'",
            QString(), QStringLiteral("chevron.left.forwardslash.chevron.right"), RowAccent::accent, 60},
    };
}

} // namespace HelpDirectory
