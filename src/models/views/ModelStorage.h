#pragma once

#include <QString>

// The disk space the local models take. Walks folders, so call it off the GUI thread.
namespace ModelStorage {

// The bytes of the files under folder, its subfolders included; hidden entries, symbolic links to folders
// and unreadable entries count nothing. A folder that cannot be read counts 0.
qint64 directorySize(const QString& folder);

// The models folder plus the Qwen3 recognizer's cache folder when there is one.
qint64 modelStorageSize(const QString& modelsFolder, const QString& qwen3CacheFolder);

} // namespace ModelStorage
