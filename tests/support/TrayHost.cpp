/*
 * Starts trayer, waits for its window, and ends the process with the object.
 */
#include "support/TrayHost.h"

#include "support/DesktopHelpers.h"

#include <QTest>

bool TrayHost::start() {
    process_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                              "--expand", "false", "--SetDockType", "true"});
    if (!process_.waitForStarted(5000))
        return false;
    return QTest::qWaitFor(
        [] {
            // The process runs before its window exists, so the search is repeated until it
            // succeeds or time runs out.
            return runProgram("xdotool", {"search", "--class", "trayer"}).succeeded();
        },
        10000);
}

TrayHost::~TrayHost() {
    process_.terminate();
    if (!process_.waitForFinished(3000))
        process_.kill();
}
