/*
 * Lets a Qwen3 model be loaded through a replaceable loader function. The loader and the cache
 * folder list live in one process-wide state behind a mutex, so they can be set and read from
 * different threads. With no loader set, support is reported as absent and load returns
 * notAvailableError.
 */
#include "transcription/Qwen3Recognizer.h"

#include <QMutex>

namespace {

struct Installed {
    QMutex mutex;
    Qwen3Recognizer::Loader loader;
    QStringList cacheFolders;
};

// Created on first use, so setLoader works even during static initialisation.
Installed& installed() {
    static Installed state;
    return state;
}

} // namespace

DomainError Qwen3Recognizer::notAvailableError() {
    return DomainError{QString::fromLatin1(errorDomain), -1,
                       QStringLiteral("The Qwen3 speech model is not available on this system.")};
}

bool Qwen3Recognizer::isSupportedOnThisSystem() {
    QMutexLocker lock(&installed().mutex);
    return bool(installed().loader);
}

std::expected<std::shared_ptr<Qwen3Recognizer>, DomainError> Qwen3Recognizer::load(const QString& modelId,
                                                                                   const QString& folderPath,
                                                                                   bool useLocalFilesOnly,
                                                                                   const Progress& progress) {
    // The loader is copied under the lock and called outside it, so a long load does not block the
    // other functions and the loader may itself call them.
    Loader loader;
    {
        QMutexLocker lock(&installed().mutex);
        loader = installed().loader;
    }
    if (!loader)
        return std::unexpected(notAvailableError());
    return loader(modelId, folderPath, useLocalFilesOnly, progress);
}

void Qwen3Recognizer::setLoader(Loader loader) {
    QMutexLocker lock(&installed().mutex);
    installed().loader = std::move(loader);
}

QStringList Qwen3Recognizer::cacheFolders() {
    QMutexLocker lock(&installed().mutex);
    return installed().cacheFolders;
}

void Qwen3Recognizer::setCacheFolders(const QStringList& folders) {
    QMutexLocker lock(&installed().mutex);
    installed().cacheFolders = folders;
}
