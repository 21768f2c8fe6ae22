/*
 * Connects the file transcription screen to the program's services. programServices() fills a
 * TranscribeFileServices with two folder paths and a set of callables, each of which forwards to
 * one or two objects from ProgramParts. Little is decided here: the callables choose the speech
 * engine, turn results into the types the screen expects and read settings at the moment of the
 * call. createNote() stands apart as a plain function that the createNote callable wraps.
 */
#include "filetranscription/SharedServices.h"

#include "cloud/OpenAIService.h"
#include "core/StoredValue.h"
#include "filetranscription/DiarizationService.h"
#include "filetranscription/FFmpegService.h"
#include "filetranscription/FileImport.h"
#include "history/LocalTranscriptionManager.h"
#include "history/TranscriptionSource.h"
#include "models/LocalModelChoice.h"
#include "models/UnifiedModelManager.h"
#include "notes/NotesManager.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderSettingsView.h"
#include "providers/ProviderVerification.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WhisperService.h"

namespace FileTranscription {

// The list is sought in three steps: the active one, else the first of all lists, else a new one.
// A list created here stays even if storing the note then fails.
bool createNote(NotesManager& notes, UserDefaults& defaults, const QString& text) {
    auto list = notes.activeList();
    if (!list) {
        const QList<NotesList> lists = notes.allLists();
        if (!lists.isEmpty())
            list = lists.first();
    }
    if (!list) {
        const auto made = notes.createList(QStringLiteral("Default List"));
        if (!made)
            return false;
        list = *made;
        // Only a newly made list is recorded as active; falling back on the first existing list
        // leaves the setting untouched. The id is written as text under the key that NotesManager
        // defines.
        defaults.setValue(QString::fromLatin1(NotesManager::activeListKey), StoredValue::uuidText(list->id));
    }
    NoteItem note;
    note.id = QUuid::createUuid();
    note.listId = list->id;
    // The description is derived from the first line, while noteText keeps the transcript whole.
    note.description = FileImport::noteDescription(text);
    note.noteText = text;
    note.category = NoteCategories::fallback;
    return notes.insertNote(note).has_value();
}

// The captures bind to the objects that parts refers to and not to parts itself, so the
// ProgramParts may be a temporary. The objects must live as long as any copy of the callables.
TranscribeFileServices programServices(const ProgramParts& parts) {
    TranscribeFileServices services;
    services.recordingsFolder = FileImport::recordingsFolder();
    services.temporaryFolder = FileImport::temporaryFolder();
    // The cancel pointer is passed through unchanged. FFmpegService reads it during its wait, so
    // the flag must stay alive until the call returns.
    services.probeDuration = [&ffmpeg = parts.ffmpeg](const QString& input, const std::atomic<bool>* cancel) {
        return ffmpeg.probeDuration(input, cancel);
    };
    services.normalize = [&ffmpeg = parts.ffmpeg](const QString& input, const QString& working,
                                                  const QString& archive, const QString& base, double seconds,
                                                  const std::atomic<bool>* cancel) {
        return ffmpeg.normalize(input, working, archive, base, seconds, cancel);
    };
    services.diarize = [&diarization = parts.diarization](const QString& wav,
                                                          const std::atomic<bool>* cancel) {
        return diarization.diarize(wav, cancel);
    };
    // Asked anew on each call, so a provider verified or removed while the screen is open is seen
    // the next time.
    services.isProviderUsable = [&keychain = parts.keychain,
                                 &defaults = parts.defaults](ProviderType provider) {
        return ProviderVerification::isProviderVerified(provider.toRawValue(), keychain, defaults);
    };
    services.selectedModel = [&models = parts.models] { return models.selectedModel(); };
    // The last flag picks the engine. Qwen3 gets no translate argument, so with qwen set a wish to
    // translate has no effect.
    services.transcribe = [&whisper = parts.whisper, &qwen3 = parts.qwen3](
                              const QString& wav, const QString& language, bool translate, bool qwen) {
        if (qwen)
            return qwen3.transcribe(wav, language);
        return whisper.transcribe(wav, language, translate);
    };
    // The entry points to the recording by a file URL and does not carry the audio itself.
    services.saveTranscription = [&history = parts.history, &localModels = parts.localModels](
                                     const QString& text, const QString& recording, double duration) {
        // Read when the transcription is saved and not when the services are built, so the entry
        // names the default model of that moment, or none when there is no default.
        const auto model = localModels.defaultModel();
        return history
            .saveNewTranscription({.text = text,
                                   .audioFile = QUrl::fromLocalFile(recording),
                                   .duration = duration,
                                   .source = TranscriptionSource::local,
                                   .localModel = model ? std::optional(model->name) : std::nullopt})
            .then([](const LocalTranscriptionManager::Result& saved) { return saved.has_value(); });
    };
    // The stored text goes out as it is; turning it into a provider is left to the caller.
    services.preferredProvider = [&defaults = parts.defaults] {
        return defaults.stringValue(QString::fromLatin1(ProviderSettingsView::preferredProviderKey));
    };
    services.chat = [&chat = parts.chat](const QString& prompt, ProviderType provider) {
        // Each request holds the prompt as a single user message, so no earlier exchange is
        // carried along.
        const QList<OpenAIService::ChatMessage> messages{
            {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}}};
        // The continuation keeps the reply as it is but reduces an error to its description, so
        // the screen deals with text alone and needs none of the service's error types.
        return chat.chat(messages, provider)
            .then([](const OpenAIService::Result& reply) -> TranscribeFileServices::ChatResult {
                if (!reply)
                    return std::unexpected(reply.error().description());
                return *reply;
            });
    };
    services.createNote = [&notes = parts.notes, &defaults = parts.defaults](const QString& text) {
        return createNote(notes, defaults, text);
    };
    services.copyText = [&pasteboard = parts.pasteboard](const QString& text) {
        pasteboard.clear();
        pasteboard.setText(text);
    };
    return services;
}

} // namespace FileTranscription
