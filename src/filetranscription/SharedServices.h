#pragma once

#include "filetranscription/TranscribeFileModel.h"

class NotesManager;
class UserDefaults;

namespace FileTranscription {

// Stores the transcript as a note of the active list (a new "Default List", made active, when there is
// none); false when nothing was stored.
bool createNote(NotesManager& notes, UserDefaults& defaults, const QString& text);

// The running program's services for the screen; navigation is left to the shell.
TranscribeFileServices sharedServices();

} // namespace FileTranscription
