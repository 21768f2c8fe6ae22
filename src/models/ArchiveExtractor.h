#pragma once

#include <QString>

#include <expected>

// Unpacks zip archives with the system's unzip tool, run with an argument list and a time limit.
namespace ArchiveExtractor {

struct Failure {
    enum class Kind { couldNotStart, timedOut, exitStatus, containsLinks };
    Kind kind = Kind::exitStatus;
    int status = 0; // the tool's exit status for exitStatus

    bool operator==(const Failure&) const = default;
};

constexpr int defaultTimeoutMs = 15 * 60 * 1000;

// Extracts archivePath into folderPath (which must exist). Archives holding symbolic links are refused,
// so nothing extracted can point outside the folder.
std::expected<void, Failure> unzip(const QString& archivePath, const QString& folderPath,
                                   int timeoutMs = defaultTimeoutMs);

} // namespace ArchiveExtractor
