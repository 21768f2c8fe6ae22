#pragma once

#include "core/DomainError.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

// The on-device Qwen3 speech recognizer: a model loaded from its folder that turns 16 kHz float samples
// into text. This system has no Qwen3 recognizer yet, so loading reports that clearly; a recognizer made
// available later (or a test's) is installed with setLoader().
class Qwen3Recognizer {
public:
    static constexpr const char* errorDomain = "Qwen3Recognizer";

    using Progress = std::function<void(double fraction, const QString& status)>;
    using Loader = std::function<std::expected<std::shared_ptr<Qwen3Recognizer>, DomainError>(
        const QString& modelId, const QString& folderPath, bool useLocalFilesOnly, const Progress& progress)>;

    virtual ~Qwen3Recognizer() = default;

    // Blocks its thread for the whole inference; an empty language lets the model detect it.
    virtual QString transcribe(const std::vector<float>& samples, int sampleRate,
                               const QString& language) = 0;

    // Whether this system can run a Qwen3 model at all.
    static bool isSupportedOnThisSystem();
    static std::expected<std::shared_ptr<Qwen3Recognizer>, DomainError>
    load(const QString& modelId, const QString& folderPath, bool useLocalFilesOnly, const Progress& progress);
    static void setLoader(Loader loader); // an empty loader restores this system's default

    // Cache folders the recognizer keeps outside the model folder; removed with the model.
    static QStringList cacheFolders();
    static void setCacheFolders(const QStringList& folders);

    static DomainError notAvailableError();
};
