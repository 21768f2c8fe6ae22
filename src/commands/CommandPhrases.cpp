/*
 * Spells each command with a comma after neither, either or both of its first two words, entirely
 * in lower case.
 */
#include "commands/CommandPhrases.h"

namespace CommandPhrases {

const QStringList copyNote = {"tolva copy note", "tolva, copy note", "tolva copy, note", "tolva, copy, note"};
const QStringList createNote = {"tolva create note", "tolva, create note", "tolva create, note",
                                "tolva, create, note"};
const QStringList createTask = {"tolva create task", "tolva, create task", "tolva create, task",
                                "tolva, create, task"};

} // namespace CommandPhrases
