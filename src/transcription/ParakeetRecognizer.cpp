/*
 * Runs a Parakeet model over a WAV file and returns its text, token times and mean confidence.
 * load finds the model file, makes the library context on the GPU or the CPU, and hands it to a
 * recognizer that owns it until destruction. transcribe decodes the audio, runs the model, and on
 * a GPU failure swaps in a CPU context for this and later calls. The mutex guards the context and
 * the device together, so recognitions on one object run one after another.
 */
#include "transcription/ParakeetRecognizer.h"

#include "core/TranscriptionLog.h"
#include "models/RecognitionDevice.h"
#include "platform/SystemLoad.h"
#include "transcription/WavReader.h"
#include "transcription/WhisperContext.h"
#include "transcription/WhisperLogFilter.h"

#include <parakeet.h>

#include <QDir>
#include <QFile>

#include <climits>

namespace {

DomainError recognizerError(int code, const char* message) {
    return DomainError{QString::fromLatin1(ParakeetRecognizer::errorDomain), code,
                       QString::fromUtf8(message)};
}

// The library counts token times in 10 ms frames.
constexpr double secondsPerFrame = double(PARAKEET_HOP_LENGTH) / PARAKEET_SAMPLE_RATE;

parakeet_context* initContext(const QString& file, const std::optional<GpuBackend::Device>& gpu) {
    parakeet_context_params params = parakeet_context_default_params();
    params.use_gpu = gpu.has_value();
    if (gpu)
        params.gpu_device = gpu->gpuIndex;
    return parakeet_init_from_file_with_params(file.toUtf8().constData(), params);
}

} // namespace

std::optional<QString> ParakeetRecognizer::modelFileIn(const QString& folderPath) {
    const QDir folder(folderPath);
    // Sorting by name makes the pick repeatable when a folder holds several models: of a.gguf and
    // b.bin, a.gguf is taken.
    const QStringList files = folder.entryList({QStringLiteral("*.bin"), QStringLiteral("*.gguf")},
                                               QDir::Files | QDir::Readable, QDir::Name);
    if (files.isEmpty())
        return std::nullopt;
    return folder.filePath(files.first());
}

std::expected<std::unique_ptr<ParakeetRecognizer>, DomainError>
ParakeetRecognizer::load(const QString& folderPath, GpuUse use) {
    const auto file = modelFileIn(folderPath);
    if (!file)
        return std::unexpected(recognizerError(-1, "The Parakeet model folder holds no model file."));
    installWhisperLogCallback();
    std::optional<GpuBackend::Device> gpu =
        use == GpuUse::whenAvailable ? GpuBackend::device() : std::nullopt;
    // The call clears gpu when it falls back, so the name set below and the device stored in the
    // recognizer tell where the model really loaded.
    parakeet_context* context = GpuBackend::loadWithFallback(
        gpu, [&](const std::optional<GpuBackend::Device>& on) { return initContext(*file, on); });
    if (context == nullptr)
        return std::unexpected(recognizerError(-2, "The Parakeet model could not be loaded."));
    RecognitionDevice::setName(GpuBackend::processorName(gpu));
    return std::unique_ptr<ParakeetRecognizer>(new ParakeetRecognizer(context, *file, gpu));
}

ParakeetRecognizer::ParakeetRecognizer(parakeet_context* context, const QString& file,
                                       std::optional<GpuBackend::Device> gpu)
    : context_(context), file_(file), gpu_(std::move(gpu)) {}

// The lock is needed because transcribe may clear gpu_ on a fallback. A call made during a
// recognition waits until that ends.
QString ParakeetRecognizer::processorName() const {
    QMutexLocker lock(&mutex_);
    return GpuBackend::processorName(gpu_);
}

// The caller must hold the mutex. An exception becomes status -1, so transcribe treats it like any
// failed run and can still try the CPU.
int ParakeetRecognizer::run(const parakeet_full_params& params, const std::vector<float>& samples) {
    try {
        return parakeet_full(context_, params, samples.data(), int(samples.size()));
    } catch (const std::exception& error) {
        qCDebug(lcTranscription) << "[ParakeetRecognizer] recognition threw:" << error.what();
        return -1;
    }
}

ParakeetRecognizer::~ParakeetRecognizer() {
    parakeet_free(context_);
}

bool ParakeetRecognizer::isAvailable() const {
    QMutexLocker lock(&mutex_);
    return context_ != nullptr;
}

std::expected<ParakeetRecognition, DomainError>
ParakeetRecognizer::transcribe(const QString& audioPath, const std::atomic<bool>* stop) {
    QFile file(audioPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(recognizerError(-3, "The audio file could not be read."));
    const auto samples = readWAVSamples(file.readAll());
    if (!samples)
        return std::unexpected(recognizerError(-4, "The audio format is not supported."));
    // The library takes the sample count as an int, and run casts to it; a larger count would not
    // survive the cast.
    if (samples->size() > std::size_t(INT_MAX))
        return std::unexpected(recognizerError(-4, "The audio format is not supported."));

    // Taken only after the file is read and decoded, so slow disk work blocks nobody. It is held
    // to the end because the results are read out of the shared context.
    QMutexLocker lock(&mutex_);
    parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
    params.n_threads = recognitionThreadCount();
    params.no_context = true;
    // The library gets the bare pointer, so the flag must outlive the run.
    if (stop) {
        params.abort_callback = stopRequested;
        params.abort_callback_user_data = const_cast<std::atomic<bool>*>(stop);
    }
    const SystemLoad::ShortTimeSlices slices;
    int status = run(params, *samples);
    // A run that was asked to stop can also end with a nonzero status. Testing the flag keeps a
    // cancelled dictation from starting over on the CPU.
    if (status != 0 && gpu_ && !(stop && stop->load())) {
        // A failure of the GPU's (device lost, memory) must not cost the dictation: on with the CPU.
        GpuBackend::reportFallback(*gpu_, QStringLiteral("Recognition failed (%1)").arg(status));
        gpu_.reset();
        // The new context is made before the old one is freed, so if it cannot be made, context_
        // stays valid for later calls and the first status is reported as the error.
        if (parakeet_context* cpu = initContext(file_, gpu_)) {
            parakeet_free(context_);
            context_ = cpu;
            RecognitionDevice::setName(GpuBackend::processorName(gpu_));
            status = run(params, *samples);
        }
    }
    if (status != 0)
        return std::unexpected(recognizerError(-5, "Parakeet recognition failed."));

    ParakeetRecognition result;
    result.duration = double(samples->size()) / PARAKEET_SAMPLE_RATE;
    QList<ParakeetTokenTiming> timings;
    double probabilitySum = 0.0;
    const int segments = parakeet_full_n_segments(context_);
    for (int segment = 0; segment < segments; ++segment) {
        if (const char* text = parakeet_full_get_segment_text(context_, segment))
            result.text += QString::fromUtf8(text);
        const int tokens = parakeet_full_n_tokens(context_, segment);
        for (int index = 0; index < tokens; ++index) {
            const parakeet_token_data data = parakeet_full_get_token_data(context_, segment, index);
            char piece[256] = {};
            // The second argument is true only for the first token of the whole recording, not of
            // each segment. A token without a string keeps an empty piece but is still listed, so
            // its time and probability count.
            if (const char* raw = parakeet_token_to_str(context_, data.id))
                parakeet_token_to_text(raw, timings.isEmpty(), piece, int(sizeof piece));
            // Frames become seconds here: at 10 ms each, a t0 of 150 gives 1.5 s.
            timings.append(ParakeetTokenTiming{QString::fromUtf8(piece), double(data.t0) * secondsPerFrame,
                                               double(data.t1) * secondsPerFrame, data.p});
            probabilitySum += data.p;
        }
    }
    // Without tokens there is nothing to divide by, and confidence keeps its initial value.
    // Otherwise it is the plain mean: 0.9 and 0.7 give 0.8.
    if (!timings.isEmpty()) {
        result.confidence = float(probabilitySum / double(timings.size()));
        result.tokenTimings = timings;
    }
    qCDebug(lcTranscription) << "[ParakeetRecognizer]" << timings.size() << "tokens from" << samples->size()
                             << "samples";
    return result;
}
