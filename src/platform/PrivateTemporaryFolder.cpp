/*
 * Chooses the folder for temporary files and makes sure it exists and is private before handing
 * out a path in it. path() and filePath() check it on each call, so a folder deleted while the
 * program runs is made again.
 */
#include "platform/PrivateTemporaryFolder.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QStandardPaths>

namespace PrivateTemporaryFolder {

namespace {

std::expected<QString, QString> ensure(const QString& folder) {
    if (auto made = PrivateFiles::makeFolder(folder, PrivateFiles::Links::refused); !made)
        return std::unexpected(made.error());
    return folder;
}

} // namespace

QString location() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable naming a missing directory counts as unset; otherwise makeFolder would create
    // that directory as a missing parent.
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath("corvellan");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(cache).filePath("corvellan/tmp");
}

std::expected<QString, QString> path() {
    return ensure(location());
}

std::expected<QString, QString> filePath(const QString& fileName) {
    auto folder = path();
    if (!folder)
        return folder;
    return QDir(*folder).filePath(fileName);
}

} // namespace PrivateTemporaryFolder
