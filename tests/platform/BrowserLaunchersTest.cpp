/*
 * Checks the copies of browser launchers that BrowserLaunchers keeps in the user's applications
 * folder, with accessibility switched on in their commands. Each test writes desktop entries into
 * a temporary folder that XDG_DATA_DIRS points to, calls keepAccessible(true), compares the
 * results as exact bytes, and calls keepAccessible(false) to see them go. A marker key in a copy
 * tells the program's own files from the user's, which must stay untouched.
 */
#include "platform/linux/BrowserLaunchers.h"

#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates the folder if needed and replaces a file that is already there.
void writeLauncherFile(const QString& path, const QByteArray& body) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
}

// A file that cannot be opened reads as empty, so a missing copy fails the comparison. Where a
// copy must be absent, the tests ask for the file's existence instead.
QByteArray readLauncherFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The installed entries in a folder of the test's own, and the user's applications folder.
class LauncherCopies : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_DATA_DIRS", system.path().toUtf8()); }
    void TearDown() override { qputenv("XDG_DATA_DIRS", dataDirs); }

    QTemporaryDir system;
    // Read while the fixture is constructed, which is before SetUp replaces the variable, so
    // TearDown can put the earlier value back.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // Launchers are looked up in the applications folder below each data directory, so the entries
    // must lie there and not in system itself. It needs system's path and so stays declared after
    // it.
    const QString installed = system.filePath("applications");
    const QString user = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
};

} // namespace

TEST_F(LauncherCopies, CopiesStartTheInstalledBrowsersWithTheirTreeAndOnlyTheProgramsOwnCopiesGo) {
    writeLauncherFile(installed + "/chromium.desktop",
                      "[Desktop Entry]\nType=Application\nName=Chromium\nExec=/usr/bin/chromium %U\n\n"
                      "[Desktop Action new-window]\nName=New Window\nExec=/usr/bin/chromium --new-window\n");
    // The path contains a space: quoted in Exec, where spaces separate arguments, but plain in
    // TryExec, which holds a single path.
    writeLauncherFile(installed + "/firefox-esr.desktop",
                      "[Desktop Entry]\nType=Application\nName=Firefox ESR\n"
                      "TryExec=/opt/fire fox/firefox-esr\n"
                      "Exec=\"/opt/fire fox/firefox-esr\" %u\n");
    writeLauncherFile(installed + "/google-chrome.desktop",
                      "[Desktop Entry]\nType=Application\nName=Chrome\nExec=/usr/bin/google-chrome\n");
    // Has the name of an installed browser's entry but no marker key, so it belongs to the user
    // and must be neither replaced nor removed.
    const QByteArray usersOwn =
        "[Desktop Entry]\nType=Application\nName=My Chrome\nExec=/usr/bin/google-chrome -x\n";
    writeLauncherFile(user + "/google-chrome.desktop", usersOwn);

    BrowserLaunchers::keepAccessible(true);
    // Both Exec lines are changed, also the one in the action group, and the option goes directly
    // after the program, before its arguments. TryExec is added because the installed entry has
    // none.
    EXPECT_EQ(readLauncherFile(user + "/chromium.desktop"),
              "[Desktop Entry]\nX-Corvellan-Accessible-Launcher=true\nTryExec=/usr/bin/chromium\n"
              "Type=Application\nName=Chromium\n"
              "Exec=env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium --force-renderer-accessibility %U\n\n"
              "[Desktop Action new-window]\nName=New Window\n"
              "Exec=env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium --force-renderer-accessibility "
              "--new-window\n");
    // Firefox gets only an environment variable and no option. Its TryExec is kept where it was
    // and not written a second time.
    EXPECT_EQ(readLauncherFile(user + "/firefox-esr.desktop"),
              "[Desktop Entry]\nX-Corvellan-Accessible-Launcher=true\nType=Application\nName=Firefox ESR\n"
              "TryExec=/opt/fire fox/firefox-esr\n"
              "Exec=env GNOME_ACCESSIBILITY=1 \"/opt/fire fox/firefox-esr\" %u\n");
    EXPECT_EQ(readLauncherFile(user + "/google-chrome.desktop"), usersOwn);
    EXPECT_FALSE(QFile::exists(user + "/brave-browser.desktop")); // not installed

    // Written again from the installed entry, not from the copy.
    BrowserLaunchers::keepAccessible(true);
    // Two is one for each Exec line. If the copy were taken as the source, each line would get a
    // second prefix and the count would be 4.
    EXPECT_EQ(readLauncherFile(user + "/chromium.desktop").count("ACCESSIBILITY_ENABLED"), 2);

    BrowserLaunchers::keepAccessible(false);
    EXPECT_FALSE(QFile::exists(user + "/chromium.desktop"));
    EXPECT_FALSE(QFile::exists(user + "/firefox-esr.desktop"));
    EXPECT_EQ(readLauncherFile(user + "/google-chrome.desktop"), usersOwn);
}

// An "env" prefix stays in front of the program, which gets the option after it; an entry whose command
// cannot be rewritten gets no copy, and a copy of ours made for it before goes.
TEST_F(LauncherCopies, AnEnvEntryGetsAWorkingCopyAndOneThatCannotBeRewrittenNone) {
    const QString command = "env GDK_BACKEND=x11 \"/usr/lib/chro mium/chromium\" --class=x %U";
    writeLauncherFile(installed + "/chromium.desktop",
                      "[Desktop Entry]\nType=Application\nName=Chromium\nExec=" + command.toUtf8() + "\n");
    // Here env has an option of its own, -u, before the program. Such a command is not rewritten.
    writeLauncherFile(installed + "/brave-browser.desktop",
                      "[Desktop Entry]\nType=Application\nName=Brave\nExec=env -u GDK_BACKEND brave %U\n");
    // The quote is never closed, so there is no telling where the program's path ends.
    writeLauncherFile(installed + "/microsoft-edge.desktop",
                      "[Desktop Entry]\nType=Application\nName=Edge\nExec=\"/opt/edge %U\n");
    // Carries the marker, so it counts as the program's own and may be deleted, unlike the user's
    // file in the test above.
    const QByteArray earlierCopy =
        "[Desktop Entry]\nX-Corvellan-Accessible-Launcher=true\nType=Application\n"
        "Name=Brave\nExec=env ACCESSIBILITY_ENABLED=1 env --force-renderer-accessibility\n";
    writeLauncherFile(user + "/brave-browser.desktop", earlierCopy);

    BrowserLaunchers::keepAccessible(true);
    const QByteArray copy = readLauncherFile(user + "/chromium.desktop");
    // The new variable joins the existing env rather than adding a second one, and GDK_BACKEND
    // stays. TryExec names the browser and not env, which would be found even with the browser
    // gone.
    EXPECT_EQ(copy,
              "[Desktop Entry]\nX-Corvellan-Accessible-Launcher=true\nTryExec=/usr/lib/chro mium/chromium\n"
              "Type=Application\nName=Chromium\n"
              "Exec=env ACCESSIBILITY_ENABLED=1 GDK_BACKEND=x11 \"/usr/lib/chro mium/chromium\" "
              "--force-renderer-accessibility --class=x %U\n");
    // The desktop matches the copy to the browser as it did the installed entry.
    const QString copiedCommand = QString::fromUtf8(copy).section("\nExec=", 1).section('\n', 0, 0);
    // The command is cut out at a line break followed by Exec=, so the TryExec line does not
    // match. The program's name must be found behind env, both variables and the quoted path.
    EXPECT_EQ(programInExec(copiedCommand), "chromium");
    EXPECT_EQ(programInExec(copiedCommand), programInExec(command));
    // The earlier copy is removed while copies are switched on, because its installed entry can no
    // longer be turned into a working one.
    EXPECT_FALSE(QFile::exists(user + "/brave-browser.desktop"));
    EXPECT_FALSE(QFile::exists(user + "/microsoft-edge.desktop"));

    BrowserLaunchers::keepAccessible(false);
    EXPECT_FALSE(QFile::exists(user + "/chromium.desktop"));
}
