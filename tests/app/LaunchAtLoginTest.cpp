/*
 * Checks that starting at login is switched on and off through real desktop entry files in the
 * autostart folder. A test places a file under entryPath or earlierEntryPath, builds an
 * XdgAutostartLoginItem, wraps it in a LaunchAtLoginService and then looks at both the reported
 * state and the files. Building the service counts as a step, because by then an entry under the
 * earlier name has been moved, while an item alone moves nothing. The files are the state shared
 * between these objects, and some tests leave theirs behind, so each test relies on starting with
 * a fresh config folder.
 */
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

// Only builds the path. The folder may not exist yet, so callers create it or put something else
// in its place.
QString autostartFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath("autostart");
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty content also
// proves that the file exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray readEntry() {
    return readFile(XdgAutostartLoginItem::entryPath());
}

// A failed assertion here ends only this helper: the failure is recorded, but the calling test
// runs on. The file is closed on return, so the content is on disk before an item looks at it.
void writeFile(const QString& path, const QByteArray& content) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// As an earlier version wrote it, under the program's name (the Exec value quoted and escaped).
const QByteArray earlierEntry =
    "[Desktop Entry]\nType=Application\nName=Corvellan\nExec=" +
    XdgAutostartLoginItem::execValue("/home/a b/$x\\/.local/bin/corvellan").toUtf8() +
    "\nIcon=corvellan\nX-GNOME-Autostart-enabled=true\n";

TEST(LaunchAtLogin, EnablingWritesAnAutostartEntryThatStartsThisProgramAndDisablingRemovesIt) {
    // Stops before anything is written if the entry would land outside the config folder set for
    // the test.
    ASSERT_TRUE(XdgAutostartLoginItem::entryPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    XdgAutostartLoginItem item("/opt/Corvellan App/bin/corvellan");
    LaunchAtLoginService service(item);
    EXPECT_FALSE(service.isEnabled());

    service.enable();
    EXPECT_TRUE(service.isEnabled());
    const QByteArray entry = readEntry();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    // The leading line break pins Exec to the start of a line, and the space in the path is what
    // makes the quotes necessary.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Corvellan App/bin/corvellan\"\n")) << entry.toStdString();
    EXPECT_EQ(LaunchAtLoginService(item).isEnabled(), true); // a new start reads the entry

    service.disable();
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::entryPath()));
}

TEST(LaunchAtLogin, AnEntryTheDesktopSkipsDoesNotCountAsEnabled) {
    QDir().mkpath(autostartFolder());
    // The entry is otherwise valid and has an Exec line, so only the added line can turn the state
    // off.
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        QFile file(XdgAutostartLoginItem::entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Desktop Entry]\nType=Application\nExec=corvellan\n") + line + "\n");
        // Closing flushes the buffered text, so the service below reads the whole entry.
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
    // Capturing starts just before enable, so the output begins with what enable itself prints.
    testing::internal::CaptureStdout();
    service.enable();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(service.isEnabled());
    ASSERT_EQ(changed.count(), 1); // a switch that moved is told to go back
    EXPECT_EQ(changed.at(0).at(0).toBool(), false);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix check and leaves the reason after it open.
    EXPECT_EQ(output.rfind("[LaunchAtLogin] Failed to enable: ", 0), 0u) << output;
}

TEST(LaunchAtLogin, AnEarlierEntryOfThisProgramMovesToTheIdsNameWhenTheStateIsFirstRead) {
    ASSERT_NE(XdgAutostartLoginItem::entryPath(), XdgAutostartLoginItem::earlierEntryPath());
    // Replace edits in place, so it works on a copy of the shared constant.
    const QByteArray switchedOff = QByteArray(earlierEntry).replace("enabled=true", "enabled=false");
    for (const QByteArray& content : {earlierEntry, switchedOff}) {
        writeFile(XdgAutostartLoginItem::earlierEntryPath(), content);
        XdgAutostartLoginItem item("/usr/bin/corvellan");
        // The move must not change the choice: the first content reads as enabled, the
        // switched-off one as disabled.
        EXPECT_EQ(LaunchAtLoginService(item).isEnabled(), content == earlierEntry);
        EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::earlierEntryPath()));
        EXPECT_EQ(readEntry(), content);
        // Clears the moved entry, or the second round would start with a file under both names.
        ASSERT_TRUE(QFile::remove(XdgAutostartLoginItem::entryPath()));
    }
}

TEST(LaunchAtLogin, SwitchingOffRemovesAnEarlierEntryThatWasNotMovedYet) {
    writeFile(XdgAutostartLoginItem::earlierEntryPath(), earlierEntry);
    // No service is built here, so the entry still has its earlier name when the item is asked to
    // unregister.
    XdgAutostartLoginItem item("/usr/bin/corvellan");
    EXPECT_EQ(item.status(), LoginItem::Status::enabled); // it still starts the program
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::earlierEntryPath()));
    EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::entryPath()));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST(LaunchAtLogin, AFileOfAnotherProgramUnderTheEarlierNameIsLeftAlone) {
    // The program's name appears only as an argument of another command, so finding it somewhere
    // in Exec is not enough to claim the file.
    const QByteArray foreign =
        "[Desktop Entry]\nType=Application\nName=Notes\nExec=env A=1 notes --corvellan\n";
    writeFile(XdgAutostartLoginItem::earlierEntryPath(), foreign);
    XdgAutostartLoginItem item("/usr/bin/corvellan");
    LaunchAtLoginService service(item);
    EXPECT_FALSE(service.isEnabled());
    service.enable();
    EXPECT_TRUE(service.isEnabled());
    service.disable();
    EXPECT_FALSE(service.isEnabled());
    EXPECT_EQ(readFile(XdgAutostartLoginItem::earlierEntryPath()), foreign);
}

TEST(LaunchAtLogin, WithBothEntriesOnlyTheOneUnderTheIdStays) {
    // The changed Name line tells the two files apart, so the last check shows which of them
    // survived.
    const QByteArray current = QByteArray(earlierEntry).replace("Name=Corvellan", "Name=Corvellan now");
    writeFile(XdgAutostartLoginItem::entryPath(), current);
    writeFile(XdgAutostartLoginItem::earlierEntryPath(), earlierEntry);
    XdgAutostartLoginItem item("/usr/bin/corvellan");
    EXPECT_TRUE(LaunchAtLoginService(item).isEnabled());
    EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::earlierEntryPath())) << "the program would start twice";
    EXPECT_EQ(readEntry(), current);
}

TEST(LaunchAtLogin, AnEntryThatCannotMoveStaysWhereItIsAndTheFailureIsSaid) {
    // A folder in the new entry's place stops the rename, also for the root user the tests may run as.
    writeFile(XdgAutostartLoginItem::earlierEntryPath(), earlierEntry);
    writeFile(XdgAutostartLoginItem::entryPath() + "/blocker", "x");
    XdgAutostartLoginItem item("/usr/bin/corvellan");
    // Capturing must begin before the service is built, since the move is tried and its failure
    // printed during construction.
    testing::internal::CaptureStdout();
    LaunchAtLoginService service(item);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output,
              "[LaunchAtLogin] Failed to rename: The autostart entry could not be moved to its new name.\n");
    EXPECT_TRUE(service.isEnabled()); // the earlier entry still starts the program

    testing::internal::CaptureStdout();
    // With the folder still in the way disabling fails as well, and the state has to stay on
    // because the earlier entry is untouched.
    service.disable();
    output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("[LaunchAtLogin] Failed to disable: ", 0), 0u) << output;
    EXPECT_TRUE(service.isEnabled());
    EXPECT_EQ(readFile(XdgAutostartLoginItem::earlierEntryPath()), earlierEntry);
}

TEST(LaunchAtLogin, PathsWithShellCharactersAreQuotedForTheExecKey) {
    // Two layers of escaping add up: quoting puts one backslash before a special character, and
    // the entry file's string rules double it. So the dollar sign, the backtick and the quote each
    // get two backslashes, a single backslash becomes four, and %1 becomes %%1 so that it is not
    // read as a field code.
    EXPECT_EQ(XdgAutostartLoginItem::execValue("/home/a b/$x`y\"z\\w%1"),
              QStringLiteral(R"("/home/a b/\\$x\\`y\\"z\\\\w%%1")"));
}

} // namespace

TEST(LaunchAtLogin, TheEntryStartsTheInstalledProgramWhenThereIsOne) {
    QTemporaryDir bin;
    const QString running = "/build/release/src/corvellan";
    // Neither the empty search folder nor the home folder holds the program yet, so the running
    // path comes back unchanged. This needs a home folder without .local/bin/corvellan.
    EXPECT_EQ(XdgAutostartLoginItem::programPath(running, {bin.path()}), running);

    // `make install` with the default prefix: ~/.local/bin, also when the search path does not name it.
    const QString local = QDir::home().filePath(".local/bin/corvellan");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(local).path()));
    QFile program(local);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    EXPECT_EQ(XdgAutostartLoginItem::programPath(running, {bin.path()}), running) << "not executable";
    // Adds the owner's execute bit to the permissions already there. It is the only change between
    // the two results.
    ASSERT_TRUE(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
    EXPECT_EQ(XdgAutostartLoginItem::programPath(running, {bin.path()}), local);
}
