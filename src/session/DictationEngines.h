#pragma once

#include "history/TranscriptionSource.h"
#include "session/Transcript.h"
#include "session/TranscriptionMode.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the dictation needs of the model selection, the local transcription coordinator and the engines.
class DictationEngines {
public:
    virtual ~DictationEngines() = default;

    // Local routing: whether a dictation now goes to an on-device engine, and the local coordinator's flags.
    virtual bool shouldUseLocalTranscription() const = 0;
    virtual bool isLocalModeEnabled() const = 0;
    virtual void setLocalRecording(bool recording) = 0;
    virtual void setLocalProcessing(bool processing) = 0;

    // The local-model gate of a toggle: makes sure a usable local model is selected, choosing the first
    // downloaded one when needed; false when there is none.
    virtual bool ensureUsableLocalModel() = 0;
    // Opens the local model management view.
    virtual void navigateToLocalModels() = 0;
    // Whether any of the providers has a verified key; done runs on the main thread (the keyring is read
    // off it).
    virtual void anyProviderVerified(const QStringList& providerIds, std::function<void(bool)> done) = 0;

    // Transcribes the recording on the road locked when it started; done on the main thread. language
    // replaces the model's language setting for this recording (the secondary-language hotkey). Nothing
    // is saved here: the dictation saves its result once it has ended.
    virtual void transcribe(const QString& audioFile, TranscriptionMode mode,
                            const std::optional<QString>& language,
                            std::function<void(EngineResult)> done) = 0;
    // Adds a finished dictation to the history; failures are the history's own business.
    virtual void saveTranscription(const QString& text, const std::optional<QString>& audioFile,
                                   double duration, TranscriptionSource source) = 0;
};
