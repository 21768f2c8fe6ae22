/*
 * Runs one recording through the on-device engine or a cloud provider and reports a Transcript or
 * a TranscriptionFailure through done. Both roads look up the stored language settings of the
 * model, let a language given by the caller override them, and wait for the service's result with
 * whenReady. Errors are translated on the way out, by failureOf for the local engine and by
 * fromProviderError for the cloud. Local failures found before the engine starts call done before
 * the method returns.
 */
#include "session/TranscriptionRoad.h"

#include "cloud/CloudTranscriptionService.h"
#include "core/StoredValue.h"
#include "core/WhenReady.h"
#include "models/ModelCatalogueStore.h"
#include "tools/DictionaryManager.h"
#include "transcription/WavReader.h"
#include "transcription/WhisperService.h"

#include <QFile>

namespace {

// A read failure of the language settings counts as no row.
std::optional<LanguageSettings> languageSettings(ModelCatalogueStore& database, const QString& modelId) {
    const auto settings = database.getModelLanguageSettings(modelId);
    return settings ? *settings : std::nullopt;
}

} // namespace

TranscriptionRoad::TranscriptionRoad(Services services, QObject* parent)
    : QObject(parent), services_(services) {}

// Chooses the provider from the model's cloud connection; a model without one counts as groq.
ProviderType TranscriptionRoad::providerFor(const UnifiedModel& model) {
    const QString id = model.cloudConnection ? model.cloudConnection->providerId : QStringLiteral("groq");
    // A model id containing "scribe" decides by itself, whatever provider the connection names.
    if (id == "elevenlabs" || model.modelId.contains("scribe"))
        return ProviderType::elevenLabs;
    // An id that matches no provider type also ends up as groq, so a provider always comes back.
    return ProviderType::fromRawValue(id).value_or(ProviderType::groq);
}

// Sorts an engine error by how the user should see it. Anything that is not a WhisperServiceError
// becomes a network error, and the others become local failures shown in their own words.
TranscriptionFailure TranscriptionRoad::failureOf(const EngineError& error) {
    const std::optional<WhisperServiceError> whisper = error.whisperServiceError();
    if (!whisper)
        return TranscriptionFailure::networkError(error.description());
    if (whisper->code() != WhisperServiceError::Code::transcriptionFailed)
        return TranscriptionFailure::localFailure(whisper->description());
    const QString& message = whisper->message();
    // Silence is recognised by the wording of the engine's message. If that wording changes, the
    // recording is reported as an ordinary local failure.
    if (message.contains("No audible speech") || message.contains("No meaningful speech"))
        return TranscriptionFailure::noSpeech();
    return TranscriptionFailure::localFailure(message);
}

std::optional<double> TranscriptionRoad::audioDuration(const QString& audioFile) {
    QFile file(audioFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads the whole file into memory to get at the format. A file that cannot be opened or
    // parsed gives no duration, which does not make the transcription fail.
    const auto format = readWAVFormat(file.readAll());
    return format ? std::optional(format->duration()) : std::nullopt;
}

void TranscriptionRoad::transcribeLocally(const QString& audioFile,
                                          const std::optional<UnifiedModel>& selected,
                                          const std::optional<QString>& language, Done done) {
    // The engine runs the Whisper service's own selected model; the selected argument only serves
    // to find the language settings.
    const std::optional<WhisperModel> model = services_.whisper.selectedModel();
    if (!model) {
        done(std::unexpected(TranscriptionFailure::localFailure(
            "No transcription model selected. Please go to Settings > AI Models and select a model.")));
        return;
    }
    const QString modelId = StoredValue::uuidText(model->id);
    if (!services_.whisper.modelPath(*model)) {
        done(std::unexpected(TranscriptionFailure::localFailure("The selected model '" + model->name +
                                                                "' is not downloaded. Please download it in "
                                                                "Settings > AI Models.")));
        return;
    }
    // The settings row is looked up by the selected model's id, or by the engine model's UUID text
    // when nothing is selected.
    const auto settings = languageSettings(services_.database, selected ? selected->modelId : modelId);
    const QString modelLanguage = settings ? settings->language : QStringLiteral("auto");
    const bool translate = settings && settings->translateToEnglish;
    const bool qwen = model->architecture == UnifiedModelArchitecture::qwenASR;
    // The caller's language wins, then the stored one, then "auto". With "de" given and "fr"
    // stored, the engine gets "de"; with neither, it gets "auto".
    whenReady(this, services_.whisper.transcribe(audioFile, language.value_or(modelLanguage), translate),
              [done, qwen](const WhisperService::TranscriptionOutcome& outcome) {
                  if (!outcome) {
                      // Errors of this architecture skip failureOf and keep their full description
                      // behind a prefix, still as local failures.
                      done(std::unexpected(qwen ? TranscriptionFailure::localFailure(
                                                      "Qwen3 ASR failed: " + outcome.error().description())
                                                : failureOf(outcome.error())));
                      return;
                  }
                  done(Transcript{outcome->text, outcome->duration});
              });
}

void TranscriptionRoad::transcribeInCloud(const QString& audioFile, const UnifiedModel& model,
                                          const std::optional<QString>& language, Done done) {
    const ProviderType provider = providerFor(model);
    std::optional<QString> requestLanguage;
    bool translate = false;
    if (const auto settings = languageSettings(services_.database, model.modelId)) {
        // A stored "auto" is sent as no language at all, unlike on the local road, where the word
        // itself is passed.
        if (settings->language != "auto")
            requestLanguage = settings->language;
        translate = settings->translateToEnglish;
    }
    // Replaces only the language; whether to translate still follows the stored settings.
    if (language)
        requestLanguage = language;
    const QString prompt = services_.dictionary.getCachedPrompt();
    whenReady(
        this,
        services_.cloud.transcribe(audioFile, provider, requestLanguage, translate, prompt, model.modelId),
        [done, audioFile](const CloudTranscriptionService::Result& result) {
            if (!result) {
                done(std::unexpected(TranscriptionFailure::fromProviderError(result.error())));
                return;
            }
            // The cloud result holds only the text, so the duration is read from the recording.
            // The file must therefore still exist when the answer arrives, or the duration stays
            // unknown.
            done(Transcript{*result, audioDuration(audioFile)});
        });
}
