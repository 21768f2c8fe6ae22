/*
 * Maps an update-check error code to the fixed sentence a user reads; a value outside the
 * enumeration gives an empty string.
 */
#include "platform/Updater.h"

QString UpdateCheckError::description() const {
    switch (code_) {
    case notConfigured:
        return QStringLiteral("Updates for this installation come through your package manager.");
    case unreachable:
        return QStringLiteral("The update server could not be reached. Please try again later.");
    case badFeed:
        return QStringLiteral("The update server sent an answer that could not be read.");
    }
    return {};
}
