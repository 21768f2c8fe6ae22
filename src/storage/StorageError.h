/*
 * Pairs a code with a detail text that description uses for fileSystem alone, while equality
 * compares both.
 */
#pragma once

#include <QString>

// A failed recordings-folder operation. File-system failures carry the system's own message.
class StorageError {
public:
    enum Code { audioSavingDisabled, directoryCreationFailed, fileMoveOperationFailed, fileSystem };

    // Not explicit, so a bare code converts to an error and the braces below work.
    StorageError(Code code, QString detail = {}) : code_(code), detail_(std::move(detail)) {}
    static StorageError fileSystemError(const QString& message) { return {fileSystem, message}; }

    Code code() const { return code_; }
    QString description() const;

    bool operator==(const StorageError&) const = default;

private:
    Code code_;
    QString detail_;
};
