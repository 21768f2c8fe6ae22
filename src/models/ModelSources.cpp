/*
 * Builds download addresses and finds the local folders for model files. One mutex guards the
 * replaceable settings, and the getters return copies. The methods that combine settings call
 * those getters without holding the lock, because QMutex is not recursive and a second lock on the
 * same thread would deadlock. Folder settings are optional, and the defaults are worked out on
 * each call until one is set.
 */
#include "models/ModelSources.h"

#include "storage/LocalStorageConfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Callers append "/models/" and similar parts, so a base ending in "//" loses both slashes here. A
// text of slashes only becomes empty, which for the content server means none.
QString withoutTrailingSlash(QString url) {
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}

} // namespace

ModelSources::ModelSources()
    : contentBaseURL_(withoutTrailingSlash(QStringLiteral(CORVELLAN_CONTENT_URL))),
      hubBaseURL_(QStringLiteral("https://huggingface.co/ggerganov")),
      parakeetHubURL_(QStringLiteral(
          "https://huggingface.co/ggml-org/parakeet-GGUF/resolve/main/parakeet-tdt-0.6b-v3-f16.bin")) {}

QString ModelSources::contentBaseURL() const {
    QMutexLocker lock(&mutex_);
    return contentBaseURL_;
}

void ModelSources::setContentBaseURL(const QString& url) {
    QMutexLocker lock(&mutex_);
    contentBaseURL_ = withoutTrailingSlash(url);
}

QString ModelSources::hubBaseURL() const {
    QMutexLocker lock(&mutex_);
    return hubBaseURL_;
}

void ModelSources::setHubBaseURL(const QString& url) {
    QMutexLocker lock(&mutex_);
    hubBaseURL_ = withoutTrailingSlash(url);
}

QString ModelSources::parakeetHubURL() const {
    QMutexLocker lock(&mutex_);
    return parakeetHubURL_;
}

// Kept as given, because this is the address of a whole file and nothing is appended to it.
void ModelSources::setParakeetHubURL(const QString& url) {
    QMutexLocker lock(&mutex_);
    parakeetHubURL_ = url;
}

QString ModelSources::contentURL(const QString& name) const {
    // Read once into a local, so the empty test and the result use the same base even if another
    // thread replaces it.
    const QString base = contentBaseURL();
    return base.isEmpty() ? QString() : base + QStringLiteral("/models/") + name;
}

QString ModelSources::hubURL(const QString& fileName) const {
    return hubBaseURL() + QStringLiteral("/whisper.cpp/resolve/main/") + fileName;
}

// With fileName "a.bin" and archiveName "a.zip", a content server yields base + "/models/a.zip".
// Without one the archive name is dropped and the hub is asked for "a.bin". A Qwen3 model then
// gets an empty address.
QString ModelSources::primaryURL(const QString& fileName, UnifiedModelArchitecture architecture,
                                 const QString& archiveName) const {
    const QString content = contentURL(archiveName.isEmpty() ? fileName : archiveName);
    if (!content.isEmpty())
        return content;
    return fallbackURL(fileName, architecture);
}

QString ModelSources::fallbackURL(const QString& fileName, UnifiedModelArchitecture architecture) const {
    switch (architecture) {
    case UnifiedModelArchitecture::whisper:
        return hubURL(fileName);
    case UnifiedModelArchitecture::parakeet:
        return parakeetHubURL();
    case UnifiedModelArchitecture::qwenASR:
        return {}; // only the content server carries the Qwen3 archive
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString ModelSources::sourceName(const QString& url) const {
    const QString content = contentBaseURL();
    // The added slash makes the match end at a path boundary, so a longer host name that merely
    // starts with the same text is not taken for the content server.
    if (!content.isEmpty() && url.startsWith(content + '/'))
        return QStringLiteral("Cloudflare CDN (") + QUrl(content).host() + ')';
    return QStringLiteral("HuggingFace");
}

// The inner block releases the lock before the default is worked out. A path that was set wins
// even when it is empty, since only the optional is tested.
QString ModelSources::modelsDirectory() const {
    {
        QMutexLocker lock(&mutex_);
        if (modelsDirectory_)
            return *modelsDirectory_;
    }
    return LocalStorageConfiguration::defaults().modelsDirectory.toLocalFile();
}

void ModelSources::setModelsDirectory(const QString& path) {
    QMutexLocker lock(&mutex_);
    modelsDirectory_ = path;
}

QStringList ModelSources::bundleFolders() const {
    {
        QMutexLocker lock(&mutex_);
        if (bundleFolders_)
            return *bundleFolders_;
    }
    QStringList folders;
    // applicationDirPath needs an application object, so without one the program's own share
    // folder is left out.
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath()).filePath("../share/corvellan/models");
    QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (!dataFolders.isEmpty())
        dataFolders.removeFirst(); // the user's own, writable data folder is no shipped bundle
    for (const QString& folder : dataFolders)
        folders << QDir(folder).filePath("corvellan/models");
    return folders;
}

void ModelSources::setBundleFolders(const QStringList& folders) {
    QMutexLocker lock(&mutex_);
    bundleFolders_ = folders;
}

// The extension is stripped and added again, so "ggml-base" and "ggml-base.bin" both look for
// "ggml-base.bin". The first folder that holds a regular file of that name wins, and a directory
// of that name is passed over.
std::optional<QString> ModelSources::bundledModelPath(const QString& fileName) const {
    QString resource = fileName;
    resource.remove(QStringLiteral(".bin"));
    resource += QStringLiteral(".bin");
    for (const QString& folder : bundleFolders()) {
        const QFileInfo file(QDir(folder).filePath(resource));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return std::nullopt;
}
