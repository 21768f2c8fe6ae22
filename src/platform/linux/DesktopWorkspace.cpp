/*
 * Hands valid URLs to the desktop's handler and refuses invalid ones.
 */
#include "platform/linux/DesktopWorkspace.h"

#include <QDesktopServices>

bool DesktopWorkspace::openUrl(const QUrl& url) {
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}
