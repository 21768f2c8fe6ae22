#pragma once
// A headless KWin for the test, started through scripts/kwin-session inside the desktop session and
// stopped when the object goes away. KWin, kglobalaccel and KDE's portal live on a bus of the session's
// own, reached through bus(); children the test starts after start() get its WAYLAND_DISPLAY.

#include "support/ChildProcess.h"

#include <QDBusConnection>
#include <QString>

class KwinSession {
public:
    ~KwinSession();

    // Why a KWin session cannot run here; nothing when it can.
    static std::optional<QString> missing();

    bool start();
    QDBusConnection bus() const;
    QString busAddress() const { return busAddress_; }

private:
    ChildProcess process_;
    QString busAddress_;
    QByteArray savedPlatform_;
};
