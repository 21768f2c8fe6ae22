// The Tools tab of the running program: a dictionary word added there biases the next dictation, a project
// folder chosen in the real folder dialog is indexed into the database, a crash in the middle of a large
// scan keeps the index and the folder there were and is shown with a rescan at the next start, and a tool
// that needs a provider without a key sends the user to the provider's page.
#include "session/DictationFixture.h"

#include "platform/UserDefaults.h"
#include "support/RunningProgram.h"
#include "support/SqlProbe.h"
#include "tools/ToolSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString indexRows() {
    return SqlProbe(databasePath()).rows("SELECT path || ':' || type FROM files ORDER BY path").join('\n');
}

void writeFile(const QString& path, const QByteArray& content = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// The File Helper's folder choice, made in the dialog the program opens.
void chooseFolder(RunningProgram& program, const QString& folder) {
    ASSERT_TRUE(program.press("Select"));
    ASSERT_TRUE(program.setText("Directory:", folder)) << "no folder dialog";
    ASSERT_TRUE(program.press("Choose"));
}

} // namespace

TEST(ToolsInTheSession, AChosenFolderIsIndexedAndACrashMidScanKeepsThatIndexAndOffersARescan) {
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    ASSERT_NO_FATAL_FAILURE(writeFile(project + "/.git/HEAD", "ref: refs/heads/main\n"));
    ASSERT_NO_FATAL_FAILURE(writeFile(project + "/.gitignore", "build/\n# c\n"));
    ASSERT_NO_FATAL_FAILURE(writeFile(project + "/src/a.ts"));
    ASSERT_NO_FATAL_FAILURE(writeFile(project + "/build/out.js"));
    ASSERT_NO_FATAL_FAILURE(writeFile(project + "/.env"));
    ASSERT_TRUE(QFile::link(project + "/src", project + "/linked"));
    const QString expected =
        QStringList{project + ":folder",       project + "/.env:file",         project + "/.gitignore:file",
                    project + "/build:folder", project + "/build/out.js:file",
                    project + "/linked:file", // a link is recorded, never entered
                    project + "/src:folder",   project + "/src/a.ts:file"}
            .join('\n');

    // 100,000 entries: 1,000 folders of 99 empty files.
    const QString large = dir.filePath("large");
    for (int f = 0; f < 1000; ++f) {
        const QByteArray folder = QFile::encodeName(QStringLiteral("%1/d%2").arg(large).arg(f));
        ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(folder)));
        for (int i = 0; i < 99; ++i) {
            const int fd =
                ::open((folder + "/f" + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }

    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Tools")) << "no Tools tab";
    ASSERT_TRUE(program.press("File Helper"));
    ASSERT_NO_FATAL_FAILURE(chooseFolder(program, project));
    EXPECT_TRUE(RunningProgram::until([&] { return indexRows() == expected; }, 30000))
        << indexRows().toStdString();

    const auto setting = [](const char* key) {
        return SqlProbe(databasePath())
            .value(QStringLiteral("SELECT value FROM file_settings WHERE key = '%1'").arg(key));
    };
    EXPECT_TRUE(RunningProgram::until([&] { return setting("selectedDirectory") == project; }, 30000));

    // A second choice, and the program killed while it walks the large folder.
    ASSERT_NO_FATAL_FAILURE(chooseFolder(program, large));
    ASSERT_TRUE(RunningProgram::until([&] { return setting("scanningDirectory") == large; }, 30000));
    program.kill();
    EXPECT_EQ(indexRows(), expected);
    EXPECT_EQ(setting("selectedDirectory"), project);

    RunningProgram again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.showsButton("Tools"));
    EXPECT_EQ(indexRows(), expected);
    ASSERT_TRUE(again.press("Tools"));
    ASSERT_TRUE(again.press("File Helper"));
    EXPECT_TRUE(again.showsLabel("The scan of large did not finish. The file map still serves project."));
    // Rescanned once the folder is small: the folder with its one sub-folder of 99 files.
    for (int f = 1; f < 1000; ++f)
        ASSERT_TRUE(QDir(QStringLiteral("%1/d%2").arg(large).arg(f)).removeRecursively());
    ASSERT_TRUE(again.press("Rescan"));
    EXPECT_TRUE(RunningProgram::until([&] { return setting("selectedDirectory") == large; }, 60000));
    EXPECT_EQ(SqlProbe(databasePath()).value("SELECT count(*) FROM files"), "101");
    EXPECT_EQ(setting("scanningDirectory"), QString());
}

TEST(ToolsInTheSession, AToolWithoutItsProvidersKeyLeadsToTheProvidersPage) {
    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Tools")) << "no Tools tab";
    ASSERT_TRUE(program.press("Perplexity"));
    ASSERT_TRUE(program.showsLabel("API Key Required")) << "no sheet";
    ASSERT_TRUE(program.press("Open Providers Settings"));

    // The Settings tab took both requests: the Perplexity page is open and nothing is left pending.
    EXPECT_TRUE(program.showsButton("Get API Key for Perplexity"));
    const auto stored = [](const char* key) {
        return UserDefaults(UserDefaults::defaultFilePath()).stringValue(key, "<absent>");
    };
    EXPECT_TRUE(RunningProgram::until(
        [&] { return stored("pendingSettingsTab") == "" && stored("pendingProviderSelection") == ""; },
        10000))
        << stored("pendingSettingsTab").toStdString() << "|"
        << stored("pendingProviderSelection").toStdString();
    EXPECT_FALSE(ToolSettingsStore::enabledKey("perplexity", UserDefaults(UserDefaults::defaultFilePath())));
}

using ToolsDictation = Dictation;

TEST_F(ToolsDictation, AWordAddedToTheDictionaryIsInTheNextDictationsPrompt) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider()); // the custom provider on the fake server transcribes
    UserDefaults::shared().setValue("recording.soundEnabled", false);
    leaveToTheProgram();

    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Tools")) << "no Tools tab";
    ASSERT_TRUE(program.press("Dictionary"));
    ASSERT_TRUE(program.setText("Word or Phrase", "Kubernetes"));
    ASSERT_TRUE(program.press("Add"));
    EXPECT_TRUE(RunningProgram::until([] {
        QFile file(UserDefaults::defaultFilePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Kubernetes");
    })) << "the word did not reach the preferences";

    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    ASSERT_TRUE(
        RunningProgram::until([&] { return target.text().trimmed() == "Hello from the cloud"; }, 30000))
        << target.text().toStdString();
    ASSERT_FALSE(server.requests().isEmpty());
    const FakeHttpRequest& transcription = server.requests().last();
    EXPECT_TRUE(transcription.path().endsWith("/audio/transcriptions")) << transcription.path().toStdString();
    EXPECT_TRUE(transcription.body.contains("name=\"prompt\"")) << "no prompt";
    EXPECT_TRUE(transcription.body.contains("Kubernetes"));
}
