#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class FileItemType { file, folder };

// One file or folder of the project file index; a folder carries its direct children.
struct FileItem {
    QString id;
    QString name;
    QString path; // absolute, "/"-separated, no trailing "/"
    FileItemType type = FileItemType::file;
    bool isIncluded = true;
    QList<FileItem> children;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const FileItem& other) const { return id == other.id; }
};

namespace FileItems {
// The path without its last "/"-separated component; none when the path has no "/".
std::optional<QString> parentPath(const QString& path);
// The roots of a flat list in list order, each with its subtree: a folder is a root when its parent path is
// not the path of any item; files are never roots. Every entry stands under each row of its parent path.
QList<FileItem> buildForest(const QList<FileItem>& flat);
// The direct children of folderPath in list order, each folder child with its own children.
QList<FileItem> buildChildren(const QString& folderPath, const QList<FileItem>& flat);
} // namespace FileItems
