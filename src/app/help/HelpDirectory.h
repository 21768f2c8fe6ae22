#pragma once

#include "notes/NoteItem.h"
#include "tasks/TaskList.h"

#include <QList>
#include <QString>

#include <optional>

// What the Hub lists and when: the search rules, the note order and the rows of the voice command
// directory as plain data, so that the screen only lays them out.
namespace HelpDirectory {

// Case-insensitive containment of search in text; an empty search is contained everywhere. Diacritics
// count, nothing is trimmed.
bool contains(const QString& text, const QString& search);

// The words the how-to block answers to; the block shows while the search is a piece of this string.
inline const QString helpTopicKeywords =
    QStringLiteral("start/stop recording settings toggle voice hotkey transcribe");

// 0 "General", 1 "Note", 2 "Code", 3 "Substitute", 4 anything else; exact, case-sensitive.
int noteCategoryPriority(const QString& category);
// By priority, then most recently updated first; stable for notes equal in both.
void sortNotesByCategory(QList<NoteItem>& notes);

bool noteMatchesSearch(const NoteItem& note, const QString& search);
// taskWordSearched: the search contains "task", which lets every task of the list through.
bool taskMatchesSearch(const TaskItem& task, const QString& search, bool taskWordSearched);

// The three assistant tools whose search rule decides whether the tools section shows.
struct HelpTool {
    QString id;
    QString icon;
    QString name;
    QString description;
    QString shortcutIcon;
};
const QList<HelpTool>& helpTools();
std::optional<QString> toolCommandPhrase(const QString& toolId);
bool toolMatchesSearch(const HelpTool& tool, const QString& search, bool toolsLoaded);

// Which elements of the directory one search shows, with the notes and tasks they list.
struct Visibility {
    enum class TaskSection { hidden, withList, withoutList };

    bool community = false; // the support block and the "Voice Command Directory" heading
    bool howTo = false;
    QList<NoteItem> notes; // filtered and in listing order; the notes section shows when not empty
    TaskSection taskSection = TaskSection::hidden;
    QList<TaskItem> tasks; // filtered, in list order; numbered from 1 as shown
    bool taskWordSearched = false;
    bool tools = false;
};
Visibility visibility(const QString& search, const QList<NoteItem>& customNotes,
                      const std::optional<TaskList>& currentTaskList, bool toolsLoaded);

// The colours a row's icon may take; the accent follows the scheme it is drawn in.
enum class RowAccent { accent, green, purple };

// One entry of a reference list. An empty shortcut still shows its chip; an absent one shows none.
struct Row {
    QString icon;
    QString title;
    std::optional<QString> description;
    std::optional<QString> shortcut;
    std::optional<QString> shortcutIcon;
    RowAccent accent = RowAccent::accent;
    int descriptionTrailingPadding = 0;

    bool operator==(const Row&) const = default;
};

// A description split where "Example:" first occurs (exact case): the lead before it, shown only when it
// holds more than white space, and the example from that word on.
struct DescriptionParts {
    std::optional<QString> lead;
    std::optional<QString> example;
    bool operator==(const DescriptionParts&) const = default;
};
DescriptionParts splitExample(const QString& description);

inline const QString insertNotePhrase = QStringLiteral("tolva insert note");
inline const QString createNotePhrase = QStringLiteral("tolva create note");
inline const QString copyNotePhrase = QStringLiteral("tolva copy note");
inline const QString insertTaskPhrase = QStringLiteral("tolva insert task");
inline const QString createTaskPhrase = QStringLiteral("tolva create task");
inline const QString fileMapPhrase = QStringLiteral("tolva filemap");

QList<Row> noteCommandRows();
Row noteRow(const NoteItem& note);
QList<Row> taskCommandRows();
// index counts from 0 among the tasks shown.
Row taskRow(const TaskItem& task, int index);
QList<Row> toolCommandRows();
QList<Row> projectFilesRows();

} // namespace HelpDirectory
