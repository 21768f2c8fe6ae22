// The program started on a database it cannot read: it says where the old file went in a dialog, keeps
// the old bytes beside under a dated name and works on a new database, in which a dictation is kept.
#include "session/DictationFixture.h"
#include "storage/DatabaseManager.h"

#include "support/AccessibleWindows.h"
#include "support/SqlProbe.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString folder() {
    return QDir::home().filePath(".corvellan");
}

// The kept database files; its write-ahead journal and index may be kept beside it as well.
QStringList keptFiles() {
    return QDir(folder())
        .entryList({"app.sqlite3.corrupt-*"}, QDir::Files)
        .filter(QRegularExpression(R"(^app\.sqlite3\.corrupt-[0-9T-]+$)"));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void makeDamage(const QString& kind) {
    if (kind == "garbage") {
        QDir().mkpath(folder());
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("no database in here ").repeated(500));
        return;
    }
    {
        DatabaseManager manager(folder());
        HistoryStore store(manager);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(store.saveTranscription({.id = QUuid::createUuid(),
                                                 .text = QString("older words %1 ").arg(i).repeated(10),
                                                 .modelUsed = "m",
                                                 .createdAt = now,
                                                 .updatedAt = now}));
    }
    QFile file(databasePath());
    ASSERT_TRUE(file.resize(file.size() / 2));
}

class DamagedDatabaseAtStart : public Dictation, public ::testing::WithParamInterface<const char*> {
protected:
    // The program, not this process, must be the first to open the damaged file.
    DamagedDatabaseAtStart() { startServicesInSetUp_ = false; }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000))
                program.kill();
        }
        Dictation::TearDown();
    }

    QProcess program;
};

} // namespace

TEST_P(DamagedDatabaseAtStart, TheDialogNamesTheKeptFileAndADictationIsSavedInTheNewDatabase) {
    ASSERT_NO_FATAL_FAILURE(makeDamage(GetParam()));
    const QByteArray original = readAll(databasePath());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(CORVELLAN_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));

    std::optional<QStringList> labels;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            labels = AccessibleWindows::labelsBesideButton(program.processId(), "OK");
            return labels && labels->join(' ').contains("could not read its database");
        },
        30000))
        << "no dialog with an OK button";

    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
    const QString keptPath = QDir(folder()).filePath(kept.first());
    EXPECT_EQ(readAll(keptPath), original);
    EXPECT_TRUE(labels->join(' ').contains(
        QString("The old file was kept as %1, and a new one was started.").arg(keptPath)))
        << labels->join(" | ").toStdString();

    ASSERT_TRUE(AccessibleWindows::pressButton(program.processId(), "OK"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !AccessibleWindows::labelsBesideButton(program.processId(), "OK").has_value(); },
        10000));
    EXPECT_EQ(program.state(), QProcess::Running);
    {
        SqlProbe sql(databasePath());
        EXPECT_TRUE(sql.tables().contains("local_transcriptions")) << sql.tables().join(", ").toStdString();
    }
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));

    // The next start finds a healthy database, and a dictation is kept in it.
    startServices();
    EXPECT_FALSE(services_->database().recovery().has_value());
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    makeCoordinator();
    ASSERT_TRUE(target.focus()); // the program's window had taken the focus
    dictate();
    ASSERT_TRUE(runUntil([&] { return target.text().trimmed() == "Hello from the cloud"; }, 15000))
        << target.text().toStdString();
    EXPECT_TRUE(waitForDeliveryEnd());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !history().isEmpty(); }, 5000));
    EXPECT_EQ(history().first().text, "Hello from the cloud");
    EXPECT_EQ(keptFiles(), kept);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDatabaseAtStart, ::testing::Values("garbage", "truncated"));
