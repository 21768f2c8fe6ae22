#pragma once

#include <QString>
#include <QStringList>

#include <expected>

// Folders and files of the user's own that nobody else may read: folders 0700, files 0600, whatever the
// umask. Each error names the path and says why.
namespace PrivateFiles {

enum class Links { followed, refused };

// Makes the folder with mode 0700 (its missing parents as usual), or narrows an existing one to 0700. A
// folder of another user, or a path that is not a folder, is refused; with Links::refused so is a symbolic
// link.
std::expected<void, QString> makeFolder(const QString& path, Links links = Links::followed);

// Narrows an existing file to 0600; a missing file is left missing. Only the mode changes.
std::expected<void, QString> narrowFile(const QString& path);

// Makes an empty file with mode 0600 when there is none, else narrows the one there. A writer that
// replaces a file keeping its mode (the preferences) then keeps it private.
std::expected<void, QString> makeFile(const QString& path);

// Those of paths that exist and belong to another user (a run through sudo leaves such files behind).
QStringList ownedByOthers(const QStringList& paths);

} // namespace PrivateFiles
