#pragma once

#include <QString>

#include <expected>

// The program's own folder for temporary files: $XDG_RUNTIME_DIR/corvellan, else ~/.cache/corvellan/tmp.
// Made on first use with mode 0700; a folder that is not ours, or a symbolic link, is refused.
namespace PrivateTemporaryFolder {

std::expected<QString, QString> path();
// Where the folder is or would be, without making it.
QString location();

// A path inside the folder for a file of the given name.
std::expected<QString, QString> filePath(const QString& fileName);

} // namespace PrivateTemporaryFolder
