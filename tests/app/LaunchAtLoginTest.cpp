#include "app/LaunchAtLoginService.h"
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString autostartFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath("autostart");
}

QByteArray readEntry() {
    QFile file(XdgAutostartLoginItem::entryPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LaunchAtLogin, EnablingWritesAnAutostartEntryThatStartsThisProgramAndDisablingRemovesIt) {
    ASSERT_TRUE(XdgAutostartLoginItem::entryPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    XdgAutostartLoginItem item("/opt/Corvellan App/bin/corvellan");
    LaunchAtLoginService service(item);
    EXPECT_FALSE(service.isEnabled());

    service.enable();
    EXPECT_TRUE(service.isEnabled());
    const QByteArray entry = readEntry();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Corvellan App/bin/corvellan\"\n")) << entry.toStdString();
    EXPECT_EQ(LaunchAtLoginService(item).isEnabled(), true); // a new start reads the entry

    service.disable();
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::entryPath()));
}

TEST(LaunchAtLogin, AnEntryTheDesktopSkipsDoesNotCountAsEnabled) {
    QDir().mkpath(autostartFolder());
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        QFile file(XdgAutostartLoginItem::entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Desktop Entry]\nType=Application\nExec=corvellan\n") + line + "\n");
        file.close();
        XdgAutostartLoginItem item("/usr/bin/corvellan");
        EXPECT_FALSE(LaunchAtLoginService(item).isEnabled()) << line;
    }
}

TEST(LaunchAtLogin, AFailedRegistrationLeavesTheSwitchOffAndSaysSo) {
    // A file where the autostart folder should be makes the entry impossible to write.
    QDir().mkpath(QFileInfo(autostartFolder()).absolutePath());
    QFile blocker(autostartFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    XdgAutostartLoginItem item("/usr/bin/corvellan");
    LaunchAtLoginService service(item);
    QSignalSpy changed(&service, &LaunchAtLoginService::isEnabledChanged);
    testing::internal::CaptureStdout();
    service.enable();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(service.isEnabled());
    ASSERT_EQ(changed.count(), 1); // a switch that moved is told to go back
    EXPECT_EQ(changed.at(0).at(0).toBool(), false);
    EXPECT_EQ(output.rfind("[LaunchAtLogin] Failed to enable: ", 0), 0u) << output;
}

TEST(LaunchAtLogin, PathsWithShellCharactersAreQuotedForTheExecKey) {
    EXPECT_EQ(XdgAutostartLoginItem::execValue("/home/a b/$x`y\"z\\w%1"),
              QStringLiteral(R"("/home/a b/\\$x\\`y\\"z\\\\w%%1")"));
}

} // namespace

TEST(LaunchAtLogin, TheEntryStartsTheInstalledProgramWhenThereIsOne) {
    QTemporaryDir bin;
    const QString running = "/build/release/src/corvellan";
    EXPECT_EQ(XdgAutostartLoginItem::programPath(running, {bin.path()}), running);

    // `make install` with the default prefix: ~/.local/bin, also when the search path does not name it.
    const QString local = QDir::home().filePath(".local/bin/corvellan");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(local).path()));
    QFile program(local);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    EXPECT_EQ(XdgAutostartLoginItem::programPath(running, {bin.path()}), running) << "not executable";
    ASSERT_TRUE(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
    EXPECT_EQ(XdgAutostartLoginItem::programPath(running, {bin.path()}), local);
}
