// Dictation on a wlroots compositor: a headless sway whose key bindings run the program's commands, a
// virtual keyboard of the test pressing the key, speech played into the microphone, and the transcript
// read back raw from a foot terminal and from a native Wayland Qt window.
#include "session/DictationFixture.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandFrontmostApplication.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "support/RunningProgram.h"
#include "support/SwaySession.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The lines the shortcut settings show for sway, for a key the test's keyboard can press.
const QByteArray swayConfig = "bindsym --no-repeat F9 nop corvellan --start-dictation\n"
                              "bindsym --release F9 nop corvellan --stop-dictation\n";

// Accented letters, a dash and an emoji: each must land byte for byte.
const QString spokenText = QString::fromUtf8("Café crème — ok 🎉");

class WaylandDictation : public Dictation {
protected:
    void SetUp() override {
        Dictation::SetUp();
        ASSERT_NO_FATAL_FAILURE(useCloudProvider());
        server.setDefaultReply(
            FakeHttpReply::json(200, QJsonDocument(QJsonObject{{"text", spokenText}}).toJson()));
        UserDefaults::shared().setValue("recording.soundEnabled", false);
        leaveToTheProgram();
        ASSERT_TRUE(sway.start(swayConfig));
        ASSERT_TRUE(sway.followBindings([this](const QString& command) { runBinding(command); }));
        // One keyboard of the test's for the whole test: a keyboard new to the compositor loses its first
        // key.
        ASSERT_TRUE(keyboard.start("wtype", {"-s", "3600000"}));
    }

    void TearDown() override {
        keyboard.stop();
        Dictation::TearDown();
    }

    // A binding's "corvellan --option" run as the test's user.
    void runBinding(const QString& command) {
        const QString prefix = QStringLiteral("corvellan ");
        if (!command.startsWith("nop " + prefix))
            return;
        const ProgramResult result = runProgram(CORVELLAN_PROGRAM, {command.mid(4 + prefix.size())});
        commandResults.append(result.exitCode);
    }

    // The program answers commands once its dictation key is set up.
    static bool waitUntilTheProgramListens() {
        return RunningProgram::until(
            [] { return runProgram(CORVELLAN_PROGRAM, {"--cancel-dictation"}).succeeded(); }, 30000);
    }

    bool startFoot(const QString& output) {
        if (!foot.start("foot", {"-a", "foot", "sh", "-c", "stty raw -echo; exec cat > " + output}))
            return false;
        return RunningProgram::until([&] { return sway.focusedApplication() == "foot"; }, 15000);
    }

    // Holds the key while the speech plays. One keyboard presses and releases it: a keyboard that goes
    // away lets go of its keys, which would fire the release binding at once.
    void dictateWithTheKey() {
        QProcess hold;
        hold.start("wtype", {"-P", "F9", "-s", "4000", "-p", "F9"});
        ASSERT_TRUE(hold.waitForStarted(5000));
        ASSERT_NO_FATAL_FAILURE(playSpeech());
        ASSERT_TRUE(RunningProgram::until([&] { return hold.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(hold.exitCode(), 0);
    }

    // The event loop runs meanwhile: the bindings' commands are run as they come.
    void playSpeech() {
        QTest::qWait(
            500); // the program's state cannot be seen from here: the recording gets a moment to start
        QProcess play;
        play.start("paplay", {"--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK"), speech});
        ASSERT_TRUE(RunningProgram::until([&] { return play.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(play.exitCode(), 0) << play.readAllStandardError().toStdString();
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The reader runs while the event loop serves a clipboard of the test's own.
    static QByteArray pasted(const QStringList& arguments) {
        QProcess reader;
        reader.start("wl-paste", arguments);
        if (!RunningProgram::until([&] { return reader.state() == QProcess::NotRunning; }, 10000))
            return "(no answer)";
        return reader.exitCode() == 0 ? reader.readAllStandardOutput() : QByteArray("(wl-paste failed)");
    }

    SwaySession sway;
    ChildProcess keyboard;
    ChildProcess foot;
    QList<int> commandResults;
    QTemporaryDir files;
};

} // namespace

TEST_F(WaylandDictation, TheTranscriptLandsOnceInFootByteForByteAndTheClipboardComesBack) {
    const ProgramResult none = runProgram(CORVELLAN_PROGRAM, {"--start-dictation"});
    EXPECT_EQ(none.exitCode, 1) << "no instance runs yet";
    EXPECT_TRUE(none.errorOutput.contains("not running")) << none.errorOutput.toStdString();

    // The user's clipboard: a text and a second type, served by the test until the program takes over.
    WaylandPasteboard user(WaylandConnection::instance());
    const QByteArray html = "<i>user</i> clipboard";
    user.setContents({{"text/plain;charset=utf-8", "user clipboard"}, {"text/html", html}});
    ASSERT_EQ(pasted({"-n"}), "user clipboard");

    const QString output = files.filePath("foot.out");
    ASSERT_TRUE(startFoot(output));
    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(waitUntilTheProgramListens());
    ASSERT_TRUE(sway.runCommand("[app_id=foot] focus"));
    const auto front = WaylandFrontmostApplication().current();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->applicationId, "foot");
    EXPECT_EQ(front->processId, foot.process().processId());

    dictateWithTheKey();
    // Pasted words stay apart from what is typed next.
    const QByteArray expected = spokenText.toUtf8() + ' ';
    EXPECT_TRUE(RunningProgram::until([&] { return contents(output) == expected; }, 30000))
        << contents(output).toHex(' ').toStdString();
    EXPECT_TRUE(RunningProgram::until([&] { return pasted({"-n"}) == "user clipboard"; }, 10000))
        << pasted({"-n"}).toStdString();
    EXPECT_EQ(pasted({"-n", "-t", "text/html"}), html);
    // Nothing more arrives: no second paste, no stray key.
    QTest::qWait(1000);
    EXPECT_EQ(contents(output), expected) << contents(output).toHex(' ').toStdString();
    EXPECT_FALSE(contents(output).contains('\x16'));
    EXPECT_TRUE(commandResults.size() >= 2 && !commandResults.contains(1)) << commandResults.size();
}

TEST_F(WaylandDictation, ToggleTwiceMakesOneDictationIntoANativeQtWindow) {
    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(waitUntilTheProgramListens());
    TextTarget wayland;
    qputenv("QT_QPA_PLATFORM", "wayland"); // not through Xwayland
    const bool started = wayland.start();
    qunsetenv("QT_QPA_PLATFORM");
    ASSERT_TRUE(started);
    ASSERT_TRUE(RunningProgram::until([&] { return sway.focusedApplication() == "text-target"; }, 15000));

    ASSERT_TRUE(runProgram(CORVELLAN_PROGRAM, {"--toggle-dictation"}).succeeded());
    ASSERT_NO_FATAL_FAILURE(playSpeech());
    ASSERT_TRUE(runProgram(CORVELLAN_PROGRAM, {"--toggle-dictation"}).succeeded());

    EXPECT_TRUE(RunningProgram::until([&] { return wayland.text() == spokenText + ' '; }, 30000))
        << wayland.text().toStdString();
    QTest::qWait(1000);
    EXPECT_EQ(wayland.text(), spokenText + ' ') << "one dictation, pasted once";
}
