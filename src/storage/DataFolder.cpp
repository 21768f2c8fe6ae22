/*
 * Builds the data folder's path from the home folder, without creating it.
 */
#include "storage/DataFolder.h"

#include <QDir>

namespace DataFolder {

QString path() {
    return QDir(QDir::homePath()).filePath(".corvellan");
}

} // namespace DataFolder
