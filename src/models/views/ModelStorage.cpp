/*
 * Adds up file sizes by walking one folder tree for the models and, if it exists, a second one for
 * the cache.
 */
#include "models/views/ModelStorage.h"

#include <QDirIterator>
#include <QFileInfo>

namespace ModelStorage {

qint64 directorySize(const QString& folder) {
    if (folder.isEmpty())
        return 0;
    qint64 total = 0;
    // Without QDir::Hidden hidden files are not listed and hidden folders are not entered.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isFile() follows links, so a link to a file would pass it; the second test keeps the
        // target from being counted again.
        if (info.isFile() && !info.isSymLink())
            total += info.size();
    }
    return total;
}

qint64 modelStorageSize(const QString& modelsFolder, const QString& qwen3CacheFolder) {
    qint64 total = directorySize(modelsFolder);
    if (!qwen3CacheFolder.isEmpty() && QFileInfo(qwen3CacheFolder).isDir())
        total += directorySize(qwen3CacheFolder);
    return total;
}

} // namespace ModelStorage
