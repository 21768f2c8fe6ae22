#pragma once

#include "platform/Workspace.h"

// The desktop's own handlers, through the XDG URL and MIME associations.
class DesktopWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl& url) override;
};
