#include "platform/linux/DesktopWorkspace.h"

#include <QDesktopServices>

Workspace& Workspace::shared() {
    static DesktopWorkspace workspace;
    return workspace;
}

bool DesktopWorkspace::openUrl(const QUrl& url) {
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}
