// A logout or shutdown (SIGTERM), Ctrl+C in a terminal (SIGINT) or a closed terminal (SIGHUP) quit the
// program as its Quit does: status 0, nothing of the run left behind, and the next start is an ordinary one.
#include "session/DictationFixture.h"

#include "platform/PrivateTemporaryFolder.h"
#include "platform/SingleInstanceLock.h"
#include "storage/DataFolder.h"
#include "support/RunningProgram.h"

#include <csignal>

namespace {

// What a run leaves in the temporary folder: the recording under way, the socket of the second launch.
QStringList temporaryFiles() {
    return QDir(PrivateTemporaryFolder::location())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

::testing::AssertionResult quitsCleanlyOn(RunningProgram& program, int signal) {
    if (::kill(pid_t(program.pid()), signal) != 0)
        return ::testing::AssertionFailure() << "could not signal the program";
    if (!RunningProgram::until([&] { return !program.isRunning(); }, 20000))
        return ::testing::AssertionFailure() << "still running after signal " << signal;
    if (!program.exitedCleanly())
        return ::testing::AssertionFailure() << "did not leave with status 0 after signal " << signal;
    if (SingleInstanceLock::isHeld(DataFolder::path()))
        return ::testing::AssertionFailure() << "the instance lock is still held";
    if (const QStringList left = temporaryFiles(); !left.isEmpty())
        return ::testing::AssertionFailure() << "left behind: " << left.join(", ").toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(Dictation, EachQuitSignalEndsAnIdleProgramAsQuitDoes) {
    leaveToTheProgram();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        RunningProgram program;
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.showsButton("Settings")) << "no main window after signal " << signal;
        EXPECT_TRUE(quitsCleanlyOn(program, signal));
    }
}

TEST_F(Dictation, ALogoutDuringARecordingQuitsAndTheNextStartIsFine) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    UserDefaults::shared().setValue("recording.soundEnabled", false);
    leaveToTheProgram();
    {
        RunningProgram program;
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.showsButton("Settings")) << "no main window";
        ASSERT_NO_FATAL_FAILURE(speakWithTheKeyHeld());
        ASSERT_TRUE(temporaryFiles().contains("recording.wav")) << "no recording under way";
        EXPECT_TRUE(quitsCleanlyOn(program, SIGTERM));
        ASSERT_TRUE(key("keyup"));
    }
    EXPECT_TRUE(server.requests().isEmpty()) << "the recording was not dropped with the quit";

    RunningProgram next;
    ASSERT_TRUE(next.start());
    EXPECT_TRUE(next.showsButton("Settings")) << "the next start shows no window";
    EXPECT_TRUE(quitsCleanlyOn(next, SIGTERM));
}
