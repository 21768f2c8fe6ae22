// The user's data, preferences and recordings are closed to other users of the machine, whatever the umask:
// on a first start, and on a start over an install an earlier version left open to everyone.
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalStorageManager.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "support/WavBuilder.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString data(const QString& name = {}) {
    return QDir(QDir::home().filePath(".corvellan")).filePath(name);
}

QString preferences(const QString& name = {}) {
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + "/corvellan").filePath(name);
}

struct Place {
    QString path;
    mode_t mode;
};

// Every place the program keeps the user's data in, with the mode it must have. The database is open in
// write-ahead mode, so its journal and index are there too.
QList<Place> places() {
    return {{data(), 0700},
            {data("recordings"), 0700},
            {data("models"), 0700},
            {data("app.sqlite3"), 0600},
            {data("app.sqlite3-wal"), 0600},
            {data("app.sqlite3-shm"), 0600},
            {preferences(), 0700},
            {preferences("corvellan.conf"), 0600}};
}

// A recording kept in the history, made private as it is saved.
QList<Place> keptRecording(const QString& recording) {
    return {{QFileInfo(recording).absolutePath(), 0700}, {recording, 0600}};
}

std::optional<mode_t> modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 07777;
}

void expectPrivate(const QList<Place>& all) {
    for (const Place& place : all) {
        const auto mode = modeOf(place.path);
        ASSERT_TRUE(mode.has_value()) << place.path.toStdString() << " is missing";
        EXPECT_EQ(*mode, place.mode) << place.path.toStdString() << std::oct << " is " << *mode;
    }
}

// The umask most distributions give, and the open modes it made before.
class PrivateData : public ::testing::Test {
protected:
    void SetUp() override { previous_ = ::umask(022); }
    void TearDown() override { ::umask(previous_); }

    // What a user stores in one run: a row, a preference, a kept recording; the services stay up so the
    // database's journal is there.
    static QString storeSomething(TestServices& services) {
        EXPECT_TRUE(SqlProbe(services.database().db())
                        .exec("CREATE TABLE IF NOT EXISTS kept (x TEXT); INSERT INTO kept VALUES ('mine');"));
        services.defaults().setValue("cleanUpDictation", true);
        services.defaults().sync();
        const QString source = QDir::home().filePath("take.wav");
        WavBuilder().silence(0.1).writeTo(source);
        const auto saved =
            services.localStorage().saveAudioFile(QUrl::fromLocalFile(source), 0.1, QUuid::createUuid());
        EXPECT_TRUE(saved.has_value());
        return saved ? saved->toLocalFile() : QString();
    }

private:
    mode_t previous_ = 0;
};

} // namespace

TEST_F(PrivateData, AFirstStartKeepsEverythingToTheUser) {
    TestServices services(AppServices::Layer::features);
    const QString recording = storeSomething(services);
    expectPrivate(places() + keptRecording(recording));
}

// An install left at 0755/0644 is narrowed in place: the same files with the same rows, only the modes
// change.
TEST_F(PrivateData, AStartOverAnOpenInstallNarrowsItsModesAndKeepsEveryRow) {
    {
        TestServices services(AppServices::Layer::features);
        storeSomething(services);
        for (const Place& place : places()) {
            const bool folder = QFileInfo(place.path).isDir();
            ASSERT_EQ(::chmod(QFile::encodeName(place.path).constData(), folder ? 0755 : 0644), 0)
                << place.path.toStdString();
        }
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(data("app.sqlite3")).constData(), &before), 0);

    TestServices services(AppServices::Layer::features);
    EXPECT_EQ(SqlProbe(services.database().db()).rows("SELECT x FROM kept"), QStringList{"mine"});
    EXPECT_TRUE(services.defaults().boolValue("cleanUpDictation"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(data("app.sqlite3")).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the database was replaced";
    // A write after the start keeps the preferences private too.
    services.defaults().setValue("alsoKeepOnClipboard", true);
    services.defaults().sync();
    expectPrivate(places());
}
