/*
 * Sorts the log lines of the speech libraries and passes the wanted ones to the program's debug
 * log. The callback reads the verbose switch for each line, asks the classifier what to do, then
 * writes or drops the text. It keeps no state between lines.
 */
#include "transcription/WhisperLogFilter.h"

#include "core/TranscriptionLog.h"

#include <parakeet.h>
#include <whisper.h>

#include <QString>

#include <cstdlib>
#include <cstring>

WhisperLogDisposition classifyWhisperLogLine(int level, const char* text, bool verbose) {
    if (text == nullptr)
        return WhisperLogDisposition::drop;
    const QString line = QString::fromUtf8(text).trimmed();
    if (line.isEmpty())
        return WhisperLogDisposition::drop;

    // The Core ML exceptions apply in this branch alone: a warning that mentions mlmodelc is still
    // kept.
    if (level >= GGML_LOG_LEVEL_ERROR) {
        if (line.contains("failed to load Core ML model") || line.contains("The model is not found at URL") ||
            line.contains("mlmodelc"))
            return WhisperLogDisposition::drop;
        return WhisperLogDisposition::error;
    }
    if (level == GGML_LOG_LEVEL_WARN)
        return WhisperLogDisposition::warning;
    // Reached by lines that are neither errors nor warnings; verbose logging lets them through,
    // except for the two Metal messages.
    if (!verbose || line.contains("ggml_metal_init: loaded kernel_") ||
        line.contains("ggml_metal_mem_pool_free"))
        return WhisperLogDisposition::drop;
    return WhisperLogDisposition::debug;
}

bool whisperVerboseLogsEnabled() {
    const char* value = std::getenv("CORVELLAN_WHISPER_VERBOSE_LOGS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void whisperLogCallback(ggml_log_level level, const char* text, void*) {
    // Null text is classified as drop, so the cases below convert a real string.
    const WhisperLogDisposition disposition =
        classifyWhisperLogLine(level, text, whisperVerboseLogsEnabled());
    switch (disposition) {
    case WhisperLogDisposition::drop:
        return;
    // Errors and warnings are written at debug level too, so the prefix is what tells them apart.
    case WhisperLogDisposition::error:
        qCDebug(lcTranscription).noquote() << "whisper.cpp error:" << QString::fromUtf8(text).trimmed();
        return;
    case WhisperLogDisposition::warning:
        qCDebug(lcTranscription).noquote() << "whisper.cpp warning:" << QString::fromUtf8(text).trimmed();
        return;
    case WhisperLogDisposition::debug:
        qCDebug(lcTranscription).noquote() << QString::fromUtf8(text).trimmed();
        return;
    }
}

void installWhisperLogCallback() {
    // Each library forwards its callback to ggml as well, so all three end up in the same filter.
    parakeet_log_set(whisperLogCallback, nullptr);
    whisper_log_set(whisperLogCallback, nullptr);
}
