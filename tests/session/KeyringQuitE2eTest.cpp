// Quitting the program while its lookup in the session's real keyring never gets an answer: the keyring
// daemon is paused mid-dictation, so the key lookup stays pending.
#include "session/DictationFixture.h"

#include "support/RunningProgram.h"

#include <QElapsedTimer>

#include <csignal>

namespace {

// Pauses the session's keyring daemon and lets it go on when the test ends, however it ends.
class PausedKeyring {
public:
    explicit PausedKeyring(pid_t pid) : pid_(pid) { paused_ = ::kill(pid_, SIGSTOP) == 0; }
    ~PausedKeyring() {
        if (paused_)
            ::kill(pid_, SIGCONT);
    }
    PausedKeyring(const PausedKeyring&) = delete;
    PausedKeyring& operator=(const PausedKeyring&) = delete;
    bool paused() const { return paused_; }

private:
    pid_t pid_;
    bool paused_ = false;
};

} // namespace

TEST_F(Dictation, TheProgramQuitsAtOnceWhileItsKeyringLookupNeverAnswers) {
    const pid_t keyring = qEnvironmentVariableIntValue("CORVELLAN_TEST_KEYRING_PID");
    ASSERT_GT(keyring, 0) << "the desktop session names no keyring daemon";
    ASSERT_NO_FATAL_FAILURE(useCloudProvider()); // its key is in the keyring, read at each dictation
    UserDefaults::shared().setValue("recording.soundEnabled", false);
    leaveToTheProgram();

    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.showsButton("Settings")) << "no main window";
    PausedKeyring paused(keyring);
    ASSERT_TRUE(paused.paused());
    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    // Without its key the program cannot ask the provider: the lookup is what it waits on.
    QTest::qWait(3000);
    ASSERT_TRUE(server.requests().isEmpty()) << "the key was not looked up in the keyring";
    ASSERT_TRUE(program.isRunning());

    // Quit from the menu (Ctrl+Q), as a user would: the program abandons the lookup rather than waiting
    // for the keyring's own timeout.
    QElapsedTimer quitting;
    quitting.start();
    ASSERT_TRUE(program.key("ctrl+q"));
    EXPECT_TRUE(RunningProgram::until([&] { return !program.isRunning(); }, 10000));
    EXPECT_TRUE(program.exitedCleanly());
    std::cout << "[ MEASURE  ] quit with a pending keyring lookup took " << quitting.elapsed() << " ms"
              << std::endl;
    EXPECT_TRUE(target.text().trimmed().isEmpty()) << target.text().toStdString();
}
