#pragma once

#include <QUrl>

// Opens addresses and files in the applications the user chose for them.
class Workspace {
public:
    virtual ~Workspace() = default;

    // False when no application could take the address.
    virtual bool openUrl(const QUrl& url) = 0;
};
