#pragma once

#include <QString>

// The bytes and number of the regular files below a folder, hidden ones included; links are not followed
// and folders that cannot be read are skipped. A missing folder holds nothing.
struct FolderUsage {
    qint64 bytes = 0;
    int files = 0;

    bool operator==(const FolderUsage&) const = default;
};

// Large folders are walked by a few threads at once, one top-level folder each at a time: with thousands
// of kept recordings the walk is one small folder after another, and they need not wait for each other.
FolderUsage folderUsage(const QString& folder);
