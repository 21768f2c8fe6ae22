#pragma once

#include "platform/Accessibility.h"

#include <QString>

#include <optional>

// What the accessibility bus (AT-SPI) tells of the desktop, whatever the window system. Blocking D-Bus
// round trips: call from a worker thread (one call at a time runs). Nothing when the bus is not running;
// the program never starts it.
namespace AtspiDesktop {

// The focused element below the active window of the application with that process (any, when 0).
std::optional<FocusedElementText> focusedElementText(qint64 frontmostPid);

// The address of the page in the active window of the application with that process: the first web
// document shown (its DocURL or URI attribute; a frame inside a page comes after the page), else the text
// of the entry in its tool bar (the address bar). Empty when the tree tells none.
QString pageAddress(qint64 processId);

struct ActiveApplication {
    QString name;
    qint64 processId = 0;
};
// The application whose window is the active one.
std::optional<ActiveApplication> activeApplication();

} // namespace AtspiDesktop
