/*
 * Maps each login-item failure to a fixed sentence for the user; the file system's own words stay
 * in detail().
 */
#include "platform/LoginItem.h"

QString LoginItemError::description() const {
    switch (code_) {
    case writeFailed:
        return QStringLiteral("The autostart entry could not be written.");
    case removeFailed:
        return QStringLiteral("The autostart entry could not be removed.");
    case moveFailed:
        return QStringLiteral("The autostart entry could not be moved to its new name.");
    }
    return {};
}
