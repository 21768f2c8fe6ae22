/*
 * Runs whisper.cpp on one loaded model and turns its output into cleaned, timed segments. Loading
 * records the path and device beside the context, because a recognition that fails on the GPU
 * needs them to rebuild the context on the CPU. A single mutex guards all this state and is held
 * for a whole load or recognition, so every other locking call waits for it. The free functions
 * work out the thread count, prompt and parameters without touching that state.
 */
#include "transcription/WhisperContext.h"

#include "core/TranscriptionLog.h"
#include "models/RecognitionDevice.h"
#include "platform/SystemLoad.h"

#include <whisper.h>

#include <QLocale>

#include <algorithm>
#include <climits>

namespace {

// The match is case-sensitive and may fall anywhere in the text, so a segment that mixes speech
// with such a marker is dropped whole.
bool isNoiseMarker(const QString& text) {
    return text.contains("[MUSIC") || text.contains("[BLANK_AUDIO]") || text.contains("(music)") ||
           text.contains(QStringLiteral("♪"));
}

// Qt gives the English name, so "de" becomes "German".
QString languageName(const QString& code) {
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QStringLiteral("clear");
    return QLocale::languageToString(language);
}

// An empty device means the CPU. The result is null when the library cannot load the model, and
// otherwise belongs to the caller.
whisper_context* initContext(const QString& path, const std::optional<GpuBackend::Device>& gpu) {
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = gpu.has_value();
    if (gpu)
        params.gpu_device = gpu->gpuIndex;
    return whisper_init_from_file_with_params(path.toUtf8().constData(), params);
}

} // namespace

// The flag must really point to a std::atomic<bool>. Relaxed order is enough because no other data
// is read on the strength of it.
bool stopRequested(void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed);
}

// With 8 processors and 12 other threads ready, the idle count of 6 becomes 6 * 8 / 12 = 4.
// Confined to 4 of 16 processors with 20 ready, the share is 20 * 4 / 16 = 5, above 4, so the idle
// count of 2 becomes 2 * 4 / 5 = 1. An online count of 0, the default, skips the scaling. The
// products use 64 bits to avoid overflow.
int recognitionThreadCount(int processorCount, int othersRunnable, int onlineProcessorCount) {
    // The kernel counts the threads ready to run on the whole machine; confined to some of its processors,
    // the recognition competes with their share of them.
    if (onlineProcessorCount > processorCount)
        othersRunnable = int(qint64(othersRunnable) * processorCount / onlineProcessorCount);
    const int idle = std::clamp(processorCount - 2, 1, 8);
    if (othersRunnable <= processorCount)
        return idle;
    return std::max(1, int(qint64(idle) * processorCount / othersRunnable));
}

// When the load cannot be read it counts as zero, which gives the full idle count.
int recognitionThreadCount() {
    return recognitionThreadCount(SystemLoad::processorCount(), SystemLoad::othersRunnable().value_or(0),
                                  SystemLoad::onlineProcessorCount());
}

// A fixed language is needed because the sentence names it: 32 layers and "de" give "Clear German
// speech transcription."
std::optional<QString> initialPromptFor(const std::optional<QString>& prompt, const QString& language,
                                        int textLayerCount) {
    if (prompt)
        return prompt;
    if (textLayerCount >= 32 && language != QLatin1String("auto"))
        return QStringLiteral("Clear ") + languageName(language) + QStringLiteral(" speech transcription.");
    return std::nullopt;
}

// The structure stores the two string pointers, not copies, so the caller must keep the strings
// alive and unchanged until the run ends.
whisper_full_params recognitionParameters(int threads, const char* language, const char* prompt,
                                          bool translate) {
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threads;
    params.offset_ms = 0;
    params.translate = translate;
    params.no_context = false;
    params.single_segment = false;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.max_len = 0;
    params.max_tokens = 0;
    params.initial_prompt = prompt;
    params.language = language;
    params.suppress_blank = true;
    // Decoding starts at temperature 0; when a pass fails the library's quality checks, such as
    // the log-probability threshold below, it is repeated at 0.2, 0.4 and so on.
    params.temperature = 0.0f;
    params.temperature_inc = 0.2f;
    params.logprob_thold = -0.8f;
    params.no_speech_thold = 0.5f;
    return params;
}

WhisperContext::~WhisperContext() {
    release();
}

// The new context is created before the old one is freed, so a failed load leaves the earlier
// model, its path and its device usable. The price is that both models can be in memory for a
// moment.
std::expected<void, WhisperError> WhisperContext::loadModel(const QString& path, GpuUse use) {
    QMutexLocker lock(&mutex_);
    std::optional<GpuBackend::Device> gpu =
        use == GpuUse::whenAvailable ? GpuBackend::device() : std::nullopt;
    whisper_context* context = GpuBackend::loadWithFallback(
        gpu, [&](const std::optional<GpuBackend::Device>& on) { return initContext(path, on); });
    if (context == nullptr) {
        qCDebug(lcTranscription) << "❌ Couldn't load model at" << path;
        return std::unexpected(WhisperError::couldNotInitializeContext);
    }
    if (context_ != nullptr)
        whisper_free(context_);
    context_ = context;
    // The path and device are kept for the CPU retry in fullTranscribe, which has to open the same
    // model again.
    path_ = path;
    gpu_ = gpu;
    RecognitionDevice::setName(GpuBackend::processorName(gpu_));
    qCDebug(lcTranscription) << "✅ Successfully loaded Whisper model from:" << path;
    return {};
}

// Picks threads, language and prompt, runs the library, retries once on the CPU if the GPU run
// failed, then filters the segments. The result is also empty when nothing was recognised, so a
// caller cannot tell silence from failure by it.
std::vector<WhisperSegment> WhisperContext::fullTranscribe(const std::vector<float>& samples,
                                                           const QString& language,
                                                           const std::optional<QString>& prompt,
                                                           bool translate, const std::atomic<bool>* stop) {
    QMutexLocker lock(&mutex_);
    if (context_ == nullptr)
        return {};

    const int threads = recognitionThreadCount();

    const bool detect = language == QLatin1String("auto");
    // The UTF-8 copies live in members because the parameters point into them; they must not
    // change before the last run is over.
    languageCString_.clear();
    if (!detect) {
        languageCString_ = language.toUtf8();
        qCDebug(lcTranscription) << "🌐 Using language:" << language;
    }

    prompt_ = initialPromptFor(prompt, language, whisper_model_n_text_layer(context_));
    promptCString_.clear();
    if (prompt_)
        promptCString_ = prompt_->toUtf8();

    whisper_reset_timings(context_);
    qCDebug(lcTranscription) << "⚙️ Starting whisper transcription with" << threads
                             << "threads, translate:" << translate;

    // QByteArray keeps a NUL after its data, so constData() is a valid C string for the whole run.
    whisper_full_params params =
        recognitionParameters(threads, detect ? nullptr : languageCString_.constData(),
                              prompt_ ? promptCString_.constData() : nullptr, translate);
    // The library takes a plain void pointer, hence the const_cast; stopRequested only reads
    // through it.
    if (stop) {
        params.abort_callback = stopRequested;
        params.abort_callback_user_data = const_cast<std::atomic<bool>*>(stop);
    }

    // A named object, so it lasts through both runs below and not just for one statement.
    const SystemLoad::ShortTimeSlices slices;
    int status = run(params, samples);
    // An aborted run also returns a non-zero status. Without the test of stop, quitting would
    // reload the model on the CPU and start the recognition over.
    if (status != 0 && gpu_ && !(stop && stop->load())) {
        // A failure of the GPU's (device lost, memory) must not cost the dictation: on with the CPU.
        GpuBackend::reportFallback(*gpu_, QStringLiteral("Recognition failed (%1)").arg(status));
        // The failed context is freed before its replacement is created, so memory never holds
        // both. If the replacement fails, context_ stays null and the object reports itself as not
        // loaded. Since gpu_ is now empty, later recognitions stay on the CPU until the next
        // loadModel.
        whisper_free(context_);
        gpu_.reset();
        context_ = initContext(path_, gpu_);
        RecognitionDevice::setName(GpuBackend::processorName(gpu_));
        if (context_ == nullptr)
            return {};
        status = run(params, samples);
    }
    if (status != 0) {
        qCDebug(lcTranscription) << "❌ Whisper transcription failed with code:" << status;
        return {};
    }

    std::vector<WhisperSegment> segments;
    const int segmentCount = whisper_full_n_segments(context_);
    for (int i = 0; i < segmentCount; ++i) {
        const char* raw = whisper_full_get_segment_text(context_, i);
        if (raw == nullptr)
            continue;
        // Trimming comes before the empty test, so a segment of blanks alone is dropped too.
        const QString text = QString::fromUtf8(raw).trimmed();
        if (text.isEmpty())
            continue;
        if (isNoiseMarker(text)) {
            qCDebug(lcTranscription) << "🎵 Filtering out music/noise token:" << text;
            continue;
        }
        // The library counts time in units of 10 ms.
        segments.push_back(WhisperSegment{text,
                                          whisper_full_get_segment_t0(context_, i) * 10,
                                          whisper_full_get_segment_t1(context_, i) * 10,
                                          {}});
    }
    languageCString_.clear();
    promptCString_.clear();
    qCDebug(lcTranscription) << "📝 Extracted" << segments.size() << "text segments from" << samples.size()
                             << "audio samples";
    return segments;
}

// Reads context_ without locking, so the caller must hold the mutex; locking again here would
// deadlock, as QMutex is not recursive. The library takes the sample count as an int, hence the
// cap. An exception becomes -1 and so takes the same CPU retry as any other failure.
int WhisperContext::run(const whisper_full_params& params, const std::vector<float>& samples) {
    const int count = int(std::min<std::size_t>(samples.size(), std::size_t(INT_MAX)));
    try {
        return whisper_full(context_, params, samples.data(), count);
    } catch (const std::exception& error) {
        qCDebug(lcTranscription) << "❌ Whisper transcription threw:" << error.what();
        return -1;
    }
}

// Setting the pointer to null makes a second call harmless, which matters because the destructor
// calls this again. The path, device and last prompt are left as they were.
void WhisperContext::release() {
    QMutexLocker lock(&mutex_);
    if (context_ != nullptr) {
        whisper_free(context_);
        context_ = nullptr;
    }
    languageCString_.clear();
    promptCString_.clear();
}

QString WhisperContext::processorName() const {
    QMutexLocker lock(&mutex_);
    return GpuBackend::processorName(gpu_);
}

// Like the other getters this waits for the mutex, so it can block for as long as a load or
// recognition runs.
bool WhisperContext::isLoaded() const {
    QMutexLocker lock(&mutex_);
    return context_ != nullptr;
}

// The prompt used by the latest recognition that had a model, whether given or built in; it
// survives release().
std::optional<QString> WhisperContext::lastPrompt() const {
    QMutexLocker lock(&mutex_);
    return prompt_;
}
