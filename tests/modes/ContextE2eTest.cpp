// The front application and website over X11 on the test desktop: another process's window, named by
// its desktop entry, made active on the root window as a window manager would.
#include "app/AppServices.h"
#include "modes/ContextManager.h"
#include "support/DesktopHelpers.h"
#include "support/TextTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void writeEntry(const QString& id, const QByteArray& body) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    QDir().mkpath(folder);
    QFile entry(folder + "/" + id + ".desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\n" + body + "\n");
}

bool setProperty(const QStringList& arguments) {
    return runProgram("xprop", arguments).succeeded();
}

} // namespace

TEST(FrontContext, TheActiveWindowIsNamedByItsEntryAndABrowserTitleGivesTheSite) {
    // The desktop lists only entries whose program is installed.
    writeEntry("text-target", "Name=Notepad Target\nExec=\"" CORVELLAN_TEXT_TARGET "\" %f");
    writeEntry("firefox", "Name=Firefox\nExec=true %u");
    AppServices services;
    TextTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus());
    // Without a window manager the input focus tells the front window.
    EXPECT_EQ(services.modeContext().updateContext(), (ModeContext{"Notepad Target", ""}));

    // A window manager's announcement of the active window is an activation. The publication of the
    // call above is delivered first, and running xprop spins the event loop, so the activation's own
    // publication may land before any wait starts.
    QCoreApplication::processEvents();
    QSignalSpy published(&services.modeContext(), &ContextManager::contextChanged);
    ASSERT_TRUE(setProperty(
        {"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", target.windowId()}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !published.isEmpty(); }, 5000));
    EXPECT_EQ(services.modeContext().currentApp(), "Notepad Target");

    // The same window as a browser showing a page.
    ASSERT_TRUE(
        setProperty({"-id", target.windowId(), "-f", "WM_CLASS", "8s", "-set", "WM_CLASS", "firefox"}));
    ASSERT_TRUE(setProperty({"-id", target.windowId(), "-f", "_NET_WM_NAME", "8u", "-set", "_NET_WM_NAME",
                             "Issues - example/repo - github.com - Mozilla Firefox"}));
    EXPECT_EQ(services.modeContext().updateContext(), (ModeContext{"Firefox", "github.com"}));
    ASSERT_TRUE(setProperty({"-root", "-remove", "_NET_ACTIVE_WINDOW"}));
}
