/*
 * Formats an error as fixed text ending in its enum number, so unknownError reads "error 6".
 */
#include "cloud/APIError.h"

QString APIError::description() const {
    return QStringLiteral("The operation couldn't be completed. (APIError error %1.)").arg(int(kind));
}
