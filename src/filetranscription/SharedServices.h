#pragma once

#include "filetranscription/TranscribeFileModel.h"

class DiarizationService;
class FFmpegService;
class KeychainManager;
class LocalModelChoice;
class LocalTranscriptionManager;
class NotesManager;
class OpenAIService;
class Pasteboard;
class Qwen3ASRService;
class UnifiedModelManager;
class UserDefaults;
class WhisperService;

namespace FileTranscription {

// Stores the transcript as a note of the active list (a new "Default List", made active, when there is
// none); false when nothing was stored.
bool createNote(NotesManager& notes, UserDefaults& defaults, const QString& text);

// What the screen's services are made of; the program's owner hands its own.
struct ProgramParts {
    FFmpegService& ffmpeg;
    DiarizationService& diarization;
    KeychainManager& keychain;
    UserDefaults& defaults;
    UnifiedModelManager& models;
    WhisperService& whisper;
    Qwen3ASRService& qwen3;
    OpenAIService& chat;
    NotesManager& notes;
    Pasteboard& pasteboard;
    LocalTranscriptionManager& history;
    const LocalModelChoice& localModels;
};

// The screen's services over the given parts, which must outlive them; navigation is left to the shell.
TranscribeFileServices programServices(const ProgramParts& parts);

} // namespace FileTranscription
