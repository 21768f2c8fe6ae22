/*
 * Checks how a machine id file becomes a device identifier and a machine-info file becomes a
 * device name. The tests write small files into the home folder and hand their paths to the class,
 * or pass a path that does not exist to take the fallback.
 */
#include "platform/linux/LinuxDeviceIdentity.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

// Truncates, so a loop can reuse one name with new contents. The QFile closes as the function
// returns, so the bytes are on disk before the caller uses the path.
QString writeFile(const QString& name, const QByteArray& contents) {
    const QString path = QDir::home().filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(contents);
    return path;
}

} // namespace

TEST(LinuxDeviceIdentity, IdentifierIsAnAppSpecificUuidOfTheMachineId) {
    const QByteArray machineId = "4c1b2d3e5f60718293a4b5c6d7e8f901";
    const LinuxDeviceIdentity identity(writeFile("machine-id", machineId + "\n"), "/nonexistent");
    const std::optional<QString> identifier = identity.machineIdentifier();
    ASSERT_TRUE(identifier.has_value());
    // Upper-case hex with the version digit 4 and a variant digit of 8, 9, A or B, as in a random
    // UUID.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")
                    .match(*identifier)
                    .hasMatch())
        << identifier->toStdString();
    // Stable, never the raw id, and different for another machine.
    EXPECT_EQ(LinuxDeviceIdentity::appSpecificIdentifier(machineId), identifier);
    // The raw id has no hyphens and is lower case, so both differences are levelled out before the
    // search.
    EXPECT_FALSE(
        QString(*identifier).remove(u'-').contains(QString::fromLatin1(machineId), Qt::CaseInsensitive));
    // Only the last digit differs, 2 instead of 1.
    EXPECT_NE(LinuxDeviceIdentity::appSpecificIdentifier("4c1b2d3e5f60718293a4b5c6d7e8f902"), identifier);
}

TEST(LinuxDeviceIdentity, NoIdentifierForAMissingOrMalformedMachineId) {
    // Among the contents are a word, 30 hex digits instead of 32, and 32 characters ending in a g,
    // so both length and digits count.
    for (const QByteArray& contents :
         {QByteArray(), QByteArray("uninitialized\n"), QByteArray("4c1b2d3e5f60718293a4b5c6d7e8f9"),
          QByteArray("4c1b2d3e5f60718293a4b5c6d7e8f90g"), QByteArray(32, '0')}) {
        EXPECT_EQ(LinuxDeviceIdentity(writeFile("machine-id", contents), "/nonexistent").machineIdentifier(),
                  std::nullopt)
            << contents.toStdString();
    }
    EXPECT_EQ(LinuxDeviceIdentity("/nonexistent/machine-id", "/nonexistent").machineIdentifier(),
              std::nullopt);
}

TEST(LinuxDeviceIdentity, NameIsThePrettyHostNameElseTheHostName) {
    // The quotes around the value are dropped, the apostrophe inside it stays, and the line before
    // it is passed over.
    const QString info = writeFile("machine-info", "CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ann's Laptop\"\n");
    EXPECT_EQ(LinuxDeviceIdentity("/nonexistent", info).deviceName(), "Ann's Laptop");
    EXPECT_EQ(LinuxDeviceIdentity("/nonexistent", "/nonexistent").deviceName(), QSysInfo::machineHostName());
}
