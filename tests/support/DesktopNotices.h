#pragma once
// What the desktop session's notification daemon (dunst) has shown, read back with dunstctl.

#include <QList>
#include <QString>

#include <chrono>

namespace DesktopNotices {

struct Notice {
    int id = 0;
    QString appName;
    QString summary;
    QString body;
};

// Everything shown so far, oldest first. Notices still on screen are closed first, so they count too.
QList<Notice> all();
// The newest id so far (0 when none): a test's own notices are those after it.
int lastId();
// The notices after the id once there are at least count of them, or all there are when time runs out.
QList<Notice> after(int id, int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace DesktopNotices
