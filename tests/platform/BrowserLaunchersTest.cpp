#include "platform/linux/BrowserLaunchers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeLauncherFile(const QString& path, const QByteArray& body) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
}

QByteArray readLauncherFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(BrowserLaunchers, CopiesStartTheInstalledBrowsersWithTheirTreeAndOnlyTheProgramsOwnCopiesGo) {
    QTemporaryDir system;
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", system.path().toUtf8());
    const QString installed = system.filePath("applications");
    const QString user = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    writeLauncherFile(installed + "/chromium.desktop",
                      "[Desktop Entry]\nType=Application\nName=Chromium\nExec=/usr/bin/chromium %U\n\n"
                      "[Desktop Action new-window]\nName=New Window\nExec=/usr/bin/chromium --new-window\n");
    writeLauncherFile(installed + "/firefox-esr.desktop",
                      "[Desktop Entry]\nType=Application\nName=Firefox ESR\n"
                      "TryExec=/opt/fire fox/firefox-esr\n"
                      "Exec=\"/opt/fire fox/firefox-esr\" %u\n");
    writeLauncherFile(installed + "/google-chrome.desktop",
                      "[Desktop Entry]\nType=Application\nName=Chrome\nExec=/usr/bin/google-chrome\n");
    const QByteArray usersOwn =
        "[Desktop Entry]\nType=Application\nName=My Chrome\nExec=/usr/bin/google-chrome -x\n";
    writeLauncherFile(user + "/google-chrome.desktop", usersOwn);

    BrowserLaunchers::keepAccessible(true);
    EXPECT_EQ(readLauncherFile(user + "/chromium.desktop"),
              "[Desktop Entry]\nX-Corvellan-Accessible-Launcher=true\nTryExec=/usr/bin/chromium\n"
              "Type=Application\nName=Chromium\n"
              "Exec=env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium --force-renderer-accessibility %U\n\n"
              "[Desktop Action new-window]\nName=New Window\n"
              "Exec=env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium --force-renderer-accessibility "
              "--new-window\n");
    EXPECT_EQ(readLauncherFile(user + "/firefox-esr.desktop"),
              "[Desktop Entry]\nX-Corvellan-Accessible-Launcher=true\nType=Application\nName=Firefox ESR\n"
              "TryExec=/opt/fire fox/firefox-esr\n"
              "Exec=env GNOME_ACCESSIBILITY=1 \"/opt/fire fox/firefox-esr\" %u\n");
    EXPECT_EQ(readLauncherFile(user + "/google-chrome.desktop"), usersOwn);
    EXPECT_FALSE(QFile::exists(user + "/brave-browser.desktop")); // not installed

    // Written again from the installed entry, not from the copy.
    BrowserLaunchers::keepAccessible(true);
    EXPECT_EQ(readLauncherFile(user + "/chromium.desktop").count("ACCESSIBILITY_ENABLED"), 2);

    BrowserLaunchers::keepAccessible(false);
    EXPECT_FALSE(QFile::exists(user + "/chromium.desktop"));
    EXPECT_FALSE(QFile::exists(user + "/firefox-esr.desktop"));
    EXPECT_EQ(readLauncherFile(user + "/google-chrome.desktop"), usersOwn);
    qputenv("XDG_DATA_DIRS", dataDirs);
}
