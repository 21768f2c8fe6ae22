/*
 * Gives a fixed English text for each code except fileSystem, which returns the stored detail; a
 * value outside the enum gives an empty string.
 */
#include "storage/StorageError.h"

QString StorageError::description() const {
    switch (code_) {
    case audioSavingDisabled:
        return QStringLiteral("Audio file saving is disabled in settings");
    case directoryCreationFailed:
        return QStringLiteral("Failed to create required directories");
    case fileMoveOperationFailed:
        return QStringLiteral("Failed to move file to destination");
    case fileSystem:
        return detail_;
    }
    return {};
}
