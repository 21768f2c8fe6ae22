#pragma once

#include <QtGlobal>

// Space taken by the recordings and models folders.
struct StorageUsage {
    qint64 recordingsSize = 0; // bytes of every regular file under recordings/
    int recordingsCount = 0;   // number of those files
    qint64 modelsSize = 0;     // bytes of every regular file under models/
    int modelsCount = 0;       // visible entries directly in models/
    qint64 totalSize = 0;

    bool operator==(const StorageUsage&) const = default;
};
