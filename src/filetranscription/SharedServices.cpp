#include "filetranscription/SharedServices.h"

#include "cloud/OpenAIService.h"
#include "core/StoredValue.h"
#include "filetranscription/FileImport.h"
#include "history/TranscriptionSource.h"
#include "models/UnifiedModelManager.h"
#include "notes/NotesManager.h"
#include "platform/Pasteboard.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderSettingsView.h"
#include "providers/ProviderVerification.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WhisperService.h"

namespace FileTranscription {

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
        defaults.setValue(QString::fromLatin1(NotesManager::activeListKey), StoredValue::uuidText(list->id));
    }
    NoteItem note;
    note.id = QUuid::createUuid();
    note.listId = list->id;
    note.description = FileImport::noteDescription(text);
    note.noteText = text;
    note.category = NoteCategories::fallback;
    return notes.insertNote(note).has_value();
}

TranscribeFileServices sharedServices() {
    TranscribeFileServices services;
    services.recordingsFolder = FileImport::recordingsFolder();
    services.temporaryFolder = FileImport::temporaryFolder();
    services.probeDuration = [](const QString& input, const std::atomic<bool>* cancel) {
        return FFmpegService::shared().probeDuration(input, cancel);
    };
    services.normalize = [](const QString& input, const QString& working, const QString& archive,
                            const QString& base, double seconds, const std::atomic<bool>* cancel) {
        return FFmpegService::shared().normalize(input, working, archive, base, seconds, cancel);
    };
    services.diarize = [](const QString& wav, const std::atomic<bool>* cancel) {
        return DiarizationService::shared().diarize(wav, cancel);
    };
    services.isProviderUsable = [](ProviderType provider) {
        return ProviderVerification::isProviderVerified(provider.toRawValue(), KeychainManager::shared(),
                                                        UserDefaults::shared());
    };
    services.selectedModel = [] { return UnifiedModelManager::shared().selectedModel(); };
    services.transcribe = [](const QString& wav, const QString& language, bool translate, bool qwen) {
        if (qwen)
            return Qwen3ASRService::shared().transcribe(wav, language);
        return WhisperService::shared().transcribe(wav, language, translate);
    };
    services.saveTranscription = [](const QString& text, const QString& recording, double duration) {
        return LocalTranscriptionCoordinator::shared()
            .saveTranscription(text, QUrl::fromLocalFile(recording), duration, TranscriptionSource::local)
            .then([](const LocalTranscriptionCoordinator::SaveResult& saved) { return saved.has_value(); });
    };
    services.preferredProvider = [] {
        return UserDefaults::shared().stringValue(
            QString::fromLatin1(ProviderSettingsView::preferredProviderKey));
    };
    services.chat = [](const QString& prompt, ProviderType provider) {
        const QList<OpenAIService::ChatMessage> messages{
            {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}}};
        return SharedInstance<OpenAIService>::get("OpenAIService")
            .chat(messages, provider)
            .then([](const OpenAIService::Result& reply) -> TranscribeFileServices::ChatResult {
                if (!reply)
                    return std::unexpected(reply.error().description());
                return *reply;
            });
    };
    services.createNote = [](const QString& text) {
        return createNote(NotesManager::shared(), UserDefaults::shared(), text);
    };
    services.copyText = [](const QString& text) {
        Pasteboard::shared().clear();
        Pasteboard::shared().setText(text);
    };
    return services;
}

} // namespace FileTranscription
