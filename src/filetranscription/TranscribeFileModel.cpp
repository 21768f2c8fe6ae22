/*
 * Takes one media file through conversion, recognition, optional speaker labelling and saving,
 * then offers actions on the resulting text. Each step starts the next from a whenReady()
 * callback, and every run ends in finishTranscription() or failTranscription(). Blocking work goes
 * to pool_ with copies of the callbacks it needs, so workers do not touch the model's members. Two
 * marks tell late answers from current ones: the id in run_ for a transcription, and
 * transcriptGeneration_ for a tidy-up. The view learns of new state through changed(), which
 * update() emits.
 */
#include "filetranscription/TranscribeFileModel.h"

#include "core/Languages.h"
#include "core/WhenReady.h"
#include "filetranscription/FileImport.h"
#include "filetranscription/SpeakerTranscript.h"
#include "filetranscription/TidyUp.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

// The starting model is remembered so that selectedModelChanged() does nothing until a different
// one is selected. The parameter has been moved from by now; selectedModel() reads services_.
TranscribeFileModel::TranscribeFileModel(TranscribeFileServices services, Clock& clock, QObject* parent)
    : QObject(parent), services_(std::move(services)), clock_(clock) {
    const auto model = selectedModel();
    lastModelId_ = model ? std::optional<QUuid>(model->id) : std::nullopt;
}

TranscribeFileModel::~TranscribeFileModel() {
    // The flag goes up before the wait, so that a worker which polls it can stop early instead of
    // holding up the destructor for its full length.
    if (run_)
        *run_->cancel = true;
    // Files are removed only after the workers have returned; a conversion still running could
    // write them again.
    pool_.waitForDone();
    if (run_)
        removeRunFiles(*run_, false);
}

bool TranscribeFileModel::isProgressTimerActive() const {
    return progressTimer_ && progressTimer_->isActive();
}

// Goes on growing after a run has ended; transcriptionTime_ holds the final figure. A difference
// of 2500 ms gives 2.5.
std::optional<double> TranscribeFileModel::elapsedSeconds() const {
    if (!transcriptionStartMs_)
        return std::nullopt;
    return static_cast<double>(clock_.monotonicMs() - *transcriptionStartMs_) / 1000.0;
}

std::optional<UnifiedModel> TranscribeFileModel::selectedModel() const {
    return services_.selectedModel ? services_.selectedModel() : std::nullopt;
}

bool TranscribeFileModel::selectedModelSupportsTranslation() const {
    const auto model = selectedModel();
    return model && model->capabilities.supportsTranslation;
}

void TranscribeFileModel::setDragging(bool dragging) {
    if (isDragging_ == dragging)
        return;
    isDragging_ = dragging;
    update();
}

// An unknown code is ignored and the former language stays.
void TranscribeFileModel::setSelectedSourceLanguage(const QString& code) {
    if (!Languages::commonCodes().contains(code))
        return;
    selectedSourceLanguage_ = code;
    update();
}

void TranscribeFileModel::setTranslateToEnglish(bool on) {
    translateToEnglish_ = on;
    update();
}

void TranscribeFileModel::setIdentifySpeakers(bool on) {
    identifySpeakers_ = on;
    update();
}

// Unlike the other setters this one does not emit changed().
void TranscribeFileModel::setSpeakerName(const QString& label, const QString& name) {
    speakerNameMappings_.insert(label, name);
}

void TranscribeFileModel::setShowAPIKeyModal(bool shown) {
    showAPIKeyModal_ = shown;
    update();
}

void TranscribeFileModel::clearTidyUpError() {
    tidyUpError_.reset();
    update();
}

void TranscribeFileModel::selectedModelChanged() {
    const auto model = selectedModel();
    const std::optional<QUuid> id = model ? std::optional<QUuid>(model->id) : std::nullopt;
    // Two empty ids are equal too, so going from no model to no model is no change.
    if (id == lastModelId_)
        return;
    lastModelId_ = id;
    // Having no model at all also counts as lacking translation.
    if (!selectedModelSupportsTranslation())
        translateToEnglish_ = false;
    update();
}

std::optional<QString> TranscribeFileModel::validateFile(const QUrl& url) {
    return FileImport::validateFile(url);
}

void TranscribeFileModel::handleDrop(const QList<QUrl>& urls) {
    // One run at a time: a second one beside it would race for the screen.
    if (urls.isEmpty() || isTranscribing_)
        return;
    chooseFile(urls.first());
}

void TranscribeFileModel::chooseFile(const QUrl& url) {
    if (isTranscribing_)
        return;
    // A refused file only sets the message; the transcript on screen stays.
    if (const auto message = validateFile(url)) {
        errorMessage_ = *message;
        update();
        return;
    }
    startTranscription(url.toLocalFile());
}

// Clears the old result, refuses an impossible translation, then sets up the run and its names
// before the first worker starts. A call during a run is ignored.
void TranscribeFileModel::startTranscription(const QString& path) {
    if (isTranscribing_)
        return;
    // Must come before the text is cleared: a tidy-up reply arriving later would otherwise write
    // the old transcript over the new one.
    leaveTranscript();
    errorMessage_.reset();
    transcribedText_.clear();
    selectedFileName_ = QFileInfo(path).fileName();
    if (translateToEnglish_) {
        // Refuses only when a model is known and lacks translation; without a selected model the
        // run goes on. Nothing has been started yet, so there is nothing to undo.
        if (const auto model = selectedModel(); model && !model->capabilities.supportsTranslation) {
            errorMessage_ =
                QStringLiteral("The selected model (%1) doesn't support translation. Switch to a "
                               "Whisper multilingual model (e.g. Small/Medium/Large Multilingual) in "
                               "Settings → Models.")
                    .arg(model->name);
            update();
            return;
        }
    }
    isTranscribing_ = true;
    progress_ = 0;
    transcriptionTime_.reset();
    // Set before the timer starts, since each tick reads elapsedSeconds().
    transcriptionStartMs_ = clock_.monotonicMs();
    startProgressTimer();

    const QString base =
        FileImport::baseName(selectedFileName_, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Ids start at 1 and are not reused. Copies of the run share one cancel flag and one TempInUse
    // through their pointers, so raising the flag in run_ reaches the worker's copy.
    Run run{++runCounter_,
            path,
            QDir(services_.temporaryFolder).filePath(base + QStringLiteral(".wav")),
            QDir(services_.recordingsFolder).filePath(base + QStringLiteral(".ogg")),
            std::make_shared<std::atomic<bool>>(false),
            std::make_shared<RecordingsCleanup::TempInUse>()};
    // Stored before the work starts: isCurrent() compares against it, and the destructor needs it
    // to cancel and clean up.
    run_ = run;
    update();
    convert(run);
}

// Makes the folders, checks the length and normalizes the input on a worker. Failures come back as
// values and are reported by failTranscription() in the callback.
void TranscribeFileModel::convert(const Run& run) {
    using Converted = std::expected<void, Failure>;
    auto work = [services = services_, run]() -> Converted {
        if (!QDir().mkpath(services.recordingsFolder) || !QDir().mkpath(services.temporaryFolder))
            return std::unexpected(
                Failure{QStringLiteral("Could not create the folder %1").arg(services.temporaryFolder)});
        // A crashed run may have left its working file; only this run's name is in use now.
        FileImport::removeStaleWorkingFiles(services.temporaryFolder, {run.wavPath});
        // Stays 0 when the duration can't be probed; the conversion is tried all the same.
        double seconds = 0;
        if (services.probeDuration) {
            if (const auto probed = services.probeDuration(run.input, run.cancel.get())) {
                // A refusal over the length is marked plain, so it is shown without the "Failed to
                // transcribe: " prefix.
                if (const auto refused =
                        FileImport::durationMessage(QFileInfo(run.input).fileName(), *probed))
                    return std::unexpected(Failure{*refused, true});
                seconds = *probed;
            }
        }
        // Strips only the last suffix, so "talk.v2.wav" gives "talk.v2". The base must match the
        // one in wavPath and oggPath, because later steps use those paths and not the ones
        // normalize() returns.
        const QString base = QFileInfo(run.wavPath).completeBaseName();
        const auto files = services.normalize(run.input, services.temporaryFolder, services.recordingsFolder,
                                              base, seconds, run.cancel.get());
        if (!files)
            return std::unexpected(Failure{files.error().description()});
        return {};
    };
    whenReady(this, QtConcurrent::run(&pool_, std::move(work)), [this, run](const Converted& converted) {
        if (!converted) {
            failTranscription(run, converted.error());
            return;
        }
        recognise(run);
    });
}

// Model, language and translation are read now and not at the start of the run, so a change made
// during conversion still counts. Translation is never requested from a qwenASR model.
void TranscribeFileModel::recognise(const Run& run) {
    const auto model = selectedModel();
    const bool qwen = model && model->architecture == UnifiedModelArchitecture::qwenASR;
    whenReady(this,
              services_.transcribe(run.wavPath, selectedSourceLanguage_, !qwen && translateToEnglish_, qwen),
              [this, run](const SpeechEngine::Outcome& outcome) {
                  if (!outcome) {
                      failTranscription(run, Failure{outcome.error().description()});
                      return;
                  }
                  // Read once recognition is over, so the switch can still be changed while it
                  // runs.
                  if (identifySpeakers_ && services_.diarize) {
                      labelSpeakers(run, *outcome);
                      return;
                  }
                  save(run, outcome->text, outcome->duration, false);
              });
}

// A failed split does not fail the run: the unlabelled text is saved and speakersFailed carries
// the news to finishTranscription().
void TranscribeFileModel::labelSpeakers(const Run& run, const TranscriptionResult& result) {
    auto work = [diarize = services_.diarize, run]() -> DiarizationService::Result {
        // Out of memory, or any other throw, is a failed split like the others: the text is kept.
        try {
            return diarize(run.wavPath, run.cancel.get());
        } catch (const std::exception& error) {
            return std::unexpected(DiarizationService::Error{QString::fromLocal8Bit(error.what())});
        }
    };
    whenReady(this, QtConcurrent::run(&pool_, std::move(work)),
              [this, run, result](const DiarizationService::Result& segments) {
                  if (!segments) {
                      save(run, result.text, result.duration, true);
                      return;
                  }
                  save(run, buildSpeakerTranscript(result.text, *segments), result.duration, false);
              });
}

// The text reaches the screen only after it has been stored. If storing fails, the run fails and
// its archive is removed too.
void TranscribeFileModel::save(const Run& run, const QString& text, double duration, bool speakersFailed) {
    whenReady(this, services_.saveTranscription(text, run.oggPath, duration),
              [this, run, text, speakersFailed](bool saved) {
                  if (!saved) {
                      failTranscription(run,
                                        Failure{QStringLiteral("The transcription could not be saved.")});
                      return;
                  }
                  finishTranscription(run, text, speakersFailed);
              });
}

// The working WAV goes in either case; the archive stays only for a saved transcription, which was
// stored with its path. Removing a file that was never made does no harm.
void TranscribeFileModel::removeRunFiles(const Run& run, bool keepArchive) {
    QFile::remove(run.wavPath);
    if (!keepArchive)
        QFile::remove(run.oggPath);
}

void TranscribeFileModel::finishTranscription(const Run& run, const QString& text, bool speakersFailed) {
    removeRunFiles(run, true);
    // Checked after the clean-up, so a run that is no longer current still removes its files but
    // leaves the screen alone.
    if (!isCurrent(run))
        return;
    // From here on the destructor no longer sees this run, which keeps it from deleting the
    // archive just saved.
    run_.reset();
    transcribedText_ = text;
    // The message appears beside the text, not in place of it.
    if (speakersFailed)
        errorMessage_ = QString::fromUtf8(speakersFailedMessage);
    progress_ = 1.0;
    isTranscribing_ = false;
    if (transcriptionStartMs_)
        transcriptionTime_ = elapsedSeconds();
    stopProgressTimer();
    update();
}

void TranscribeFileModel::failTranscription(const Run& run, const Failure& failure) {
    // The names are this run's own, so whatever ffmpeg left of them, even half-written, goes.
    removeRunFiles(run, false);
    if (!isCurrent(run))
        return;
    run_.reset();
    // transcriptionTime_ was emptied at the start and stays so, as a failed run has no time to
    // show.
    errorMessage_ =
        failure.plain ? failure.message : QStringLiteral("Failed to transcribe: ") + failure.message;
    isTranscribing_ = false;
    stopProgressTimer();
    progress_ = 0;
    update();
}

void TranscribeFileModel::startProgressTimer() {
    stopProgressTimer();
    progress_ = 0;
    shownSecond_ = 0;
    progressTimer_ = clock_.makeTimer([this] { advanceProgress(); }, true);
    progressTimer_->start(progressTickMs);
}

void TranscribeFileModel::stopProgressTimer() {
    if (progressTimer_)
        progressTimer_->stop();
    progressTimer_.reset();
}

// The bar is an estimate from time alone: each tick covers 2% of the way left to 0.95. From 0 the
// first tick adds 0.019, the next 0.01862; after about 340 ticks, 34 seconds at 100 ms each, less
// than 0.001 is left and it stops. Only finishTranscription() sets 1.0.
void TranscribeFileModel::advanceProgress() {
    const double remaining = 0.95 - progress_;
    bool moved = false;
    if (remaining > 0.001) {
        progress_ += remaining * 0.02;
        moved = true;
    }
    // The elapsed counter goes on once a second after the bar has all but stopped.
    const int second = int(elapsedSeconds().value_or(0));
    if (second != shownSecond_) {
        shownSecond_ = second;
        moved = true;
    }
    // Once the bar rests, this brings the signals down from ten a second to one.
    if (moved)
        update();
}

// Emits nothing itself; both callers do so after changing the rest of the state.
void TranscribeFileModel::leaveTranscript() {
    ++transcriptGeneration_;
    isTidyingUp_ = false;
    formatSheetData_.reset();
}

void TranscribeFileModel::resetResult() {
    leaveTranscript();
    transcribedText_.clear();
    selectedFileName_.clear();
    errorMessage_.reset();
    progress_ = 0;
    tidyUpError_.reset();
    transcriptionTime_.reset();
    // Without a start time elapsedSeconds() is empty.
    transcriptionStartMs_.reset();
    update();
}

// The timer keeps a reference to the flag, so only a member may be passed, never a local variable.
// Presses at 0 and 1000 ms clear the flag at 1500 ms, 500 ms after the second.
void TranscribeFileModel::flash(bool& flag) {
    flag = true;
    // Spent timers are dropped at the next press and not in their own callback, where a timer
    // would be destroying itself while it runs.
    std::erase_if(feedbackTimers_, [](const auto& timer) { return !timer->isActive(); });
    // Each press schedules its own clear; an earlier one may end the confirmation early.
    auto timer = clock_.makeTimer([this, &flag] {
        flag = false;
        update();
    });
    timer->start(feedbackMs);
    feedbackTimers_.push_back(std::move(timer));
    update();
}

void TranscribeFileModel::copyTranscription() {
    if (transcribedText_.isEmpty())
        return;
    if (services_.copyText)
        services_.copyText(transcribedText_);
    flash(showCopiedFeedback_);
}

// First step of a tidy-up: without a usable provider the key dialog opens, otherwise
// prepareFormatting() decides whether names are asked for.
void TranscribeFileModel::requestFormatting() {
    if (transcribedText_.isEmpty() || isTidyingUp_)
        return;
    // The keyring read blocks, so the check runs on a worker.
    auto check = [usable = services_.isProviderUsable] {
        if (!usable)
            return false;
        const auto fallbacks = TidyUp::fallbackProviders();
        return std::any_of(fallbacks.begin(), fallbacks.end(), usable);
    };
    whenReady(this, QtConcurrent::run(&pool_, std::move(check)), [this](bool configured) {
        if (!configured) {
            setShowAPIKeyModal(true);
            return;
        }
        prepareFormatting();
    });
}

void TranscribeFileModel::prepareFormatting() {
    const QStringList labels = extractSpeakerLabels(transcribedText_);
    // No labels means nobody to name, so the sheet is skipped and the plain form of the prompt is
    // used.
    if (labels.isEmpty()) {
        startTidyUp({});
        return;
    }
    for (const QString& label : labels) {
        // Names given earlier are kept. New labels get an empty name, which speakerNameLines()
        // leaves out of the prompt.
        if (!speakerNameMappings_.contains(label))
            speakerNameMappings_.insert(label, QString());
    }
    formatSheetData_ = FormatSheetData{QUuid::createUuid(), labels};
    update();
}

void TranscribeFileModel::cancelFormatSheet() {
    formatSheetData_.reset();
    update();
}

// Only whether speakers is empty matters: it selects the prompt's form. The names themselves come
// from speakerNameMappings_.
void TranscribeFileModel::startTidyUp(const QStringList& speakers) {
    formatSheetData_.reset();
    isTidyingUp_ = true;
    tidyUpError_.reset();
    update();
    const QString nameLines = TidyUp::speakerNameLines(speakerNameMappings_);
    // Taken before any waiting; every later step compares it and gives up if the transcript has
    // been left since.
    const quint64 generation = transcriptGeneration_;
    // Asked here because this callback belongs to the main thread, while the keyring checks go to
    // a worker.
    const QString preferred = services_.preferredProvider ? services_.preferredProvider() : QString();
    auto choose = [usable = services_.isProviderUsable, preferred]() -> std::optional<ProviderType> {
        if (!usable)
            return std::nullopt;
        return TidyUp::chooseProvider(preferred, usable);
    };
    whenReady(this, QtConcurrent::run(&pool_, std::move(choose)),
              [this, speakerForm = !speakers.isEmpty(), nameLines,
               generation](const std::optional<ProviderType>& provider) {
                  if (generation != transcriptGeneration_)
                      return;
                  if (!provider) {
                      isTidyingUp_ = false;
                      tidyUpError_ = QString::fromUtf8(TidyUp::noProviderMessage);
                      update();
                      return;
                  }
                  // The generation has just been checked, so transcribedText_ is still the
                  // transcript the user asked to tidy.
                  sendChunk(generation,
                            TidyUp::chunkParagraphsByWords(transcribedText_, TidyUp::chunkWordLimit), 0, {},
                            speakerForm, nameLines, *provider);
              });
}

// Sends one chunk and calls itself for the next when the reply arrives, so requests run in
// sequence and replies stay in order. The progress of the chain lives in the arguments. The text
// is replaced only at the end: if the third of four chunks fails, the first two replies are
// dropped and the transcript stays as it was.
void TranscribeFileModel::sendChunk(quint64 generation, QStringList chunks, int index, QStringList replies,
                                    bool speakerForm, QString nameLines, ProviderType provider) {
    if (index >= chunks.size()) {
        const QString joined = TidyUp::joinReplies(replies);
        // Blank replies must not wipe out the transcript.
        if (!joined.isEmpty())
            transcribedText_ = joined;
        isTidyingUp_ = false;
        update();
        return;
    }
    const QString prompt =
        TidyUp::prompt(chunks[index], index + 1, static_cast<int>(chunks.size()), speakerForm, nameLines);
    whenReady(this, services_.chat(prompt, provider),
              [this, generation, chunks, index, replies, speakerForm, nameLines,
               provider](const TranscribeFileServices::ChatResult& reply) mutable {
                  // A request already sent is not called back; its answer is ignored and the chain
                  // ends here.
                  if (generation != transcriptGeneration_)
                      return;
                  if (!reply) {
                      isTidyingUp_ = false;
                      tidyUpError_ = QStringLiteral("Format failed: ") + reply.error();
                      update();
                      return;
                  }
                  replies << *reply;
                  sendChunk(generation, std::move(chunks), index + 1, std::move(replies), speakerForm,
                            std::move(nameLines), provider);
              });
}

void TranscribeFileModel::createNote() {
    if (transcribedText_.isEmpty() || !services_.createNote)
        return;
    // The confirmation shows only if the callback reports success.
    if (services_.createNote(transcribedText_))
        flash(showNoteCreatedFeedback_);
}

void TranscribeFileModel::openHistory() {
    if (services_.openHistory)
        services_.openHistory();
}

void TranscribeFileModel::openModelsPage() {
    if (services_.openModelsPage)
        services_.openModelsPage();
}
