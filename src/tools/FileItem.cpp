/*
 * Builds nested item trees from a flat list by matching each item's parent path with the paths of
 * folders. Both builders index list positions by parent path once, then childrenOf copies the
 * matching items and calls itself for folders. The input list stays as it was, and no state
 * outlives a call.
 */
#include "tools/FileItem.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace FileItems {

std::optional<QString> parentPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    // "/a/b" gives "/a", while "/a" gives an empty text rather than none, since the slash is at 0.
    return path.left(slash);
}

namespace {

// Children indexed by parent path once, so a large index is assembled in one pass instead of one pass over
// the whole list per folder.
using ChildIndex = QHash<QString, QList<qsizetype>>;

ChildIndex indexByParent(const QList<FileItem>& flat) {
    ChildIndex index;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        if (const auto parent = parentPath(flat[i].path))
            index[*parent].append(i);
    }
    return index;
}

// The recursion ends because a child's path is longer than its parent's.
QList<FileItem> childrenOf(const QString& folderPath, const QList<FileItem>& flat, const ChildIndex& index) {
    QList<FileItem> result;
    const auto found = index.constFind(folderPath);
    if (found == index.constEnd())
        return result;
    result.reserve(found->size());
    for (const qsizetype i : *found) {
        FileItem child = flat[i];
        if (child.type == FileItemType::folder)
            child.children = childrenOf(child.path, flat, index);
        result.append(std::move(child));
    }
    return result;
}

} // namespace

QList<FileItem> buildChildren(const QString& folderPath, const QList<FileItem>& flat) {
    return childrenOf(folderPath, flat, indexByParent(flat));
}

QList<FileItem> buildForest(const QList<FileItem>& flat) {
    QSet<QString> paths;
    for (const FileItem& item : flat)
        paths.insert(item.path);
    const ChildIndex index = indexByParent(flat);
    QList<FileItem> forest;
    for (const FileItem& item : flat) {
        if (item.type == FileItemType::file)
            continue;
        // "/a" has an empty parent path, so it is a root unless an item has an empty path.
        if (const auto parent = parentPath(item.path); parent && paths.contains(*parent))
            continue;
        FileItem root = item;
        root.children = childrenOf(root.path, flat, index);
        forest.append(std::move(root));
    }
    return forest;
}

} // namespace FileItems
