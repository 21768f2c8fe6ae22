// Dictation on a wlroots compositor: a headless sway whose key bindings run the program's commands, a
// virtual keyboard of the test pressing the key, speech played into the microphone, and the transcript
// read back raw from a foot terminal and from a native Wayland Qt window.
#include "session/DictationFixture.h"

#include "app/CommandLine.h"
#include "capture/AudioRecorderService.h"
#include "capture/ClipboardService.h"
#include "capture/KeyboardShortcutService.h"
#include "capture/SoundEffectService.h"
#include "capture/TranscriptionService.h"
#include "capture/UnifiedRecordingCoordinator.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "cloud/LanguageModelSettings.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeProcessingService.h"
#include "platform/CompositorBindings.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wlroots/WaylandFrontmostApplication.h"
#include "platform/wlroots/WaylandPasteboard.h"
#include "session/ClipboardTextDelivery.h"
#include "session/DesktopDictationFeedback.h"
#include "session/DictationFakes.h"
#include "session/LiveDictationRecorder.h"
#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"
#include "support/HiddenGlobals.h"
#include "support/RunningProgram.h"
#include "support/SwaySession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>

namespace {

// The lines the shortcut settings show for sway, for keys the test's keyboard can press, given in the
// order of the program's keys (the dictation key first). sway only reports each binding (nop): the test
// runs its command as its own user.
QByteArray swayConfigFor(const QList<Qt::Key>& keys) {
    QList<CompositorBindings::HeldKey> held;
    const auto commands = CommandLine::keyCommands();
    for (qsizetype i = 0; i < keys.size() && i < qsizetype(commands.size()); ++i)
        held.append({{keys[i], Qt::NoModifier},
                     CommandLine::optionName(commands[size_t(i)].press),
                     CommandLine::optionName(commands[size_t(i)].release)});
    return CompositorBindings::swayLines(held).value_or(QString()).replace(" exec ", " nop ").toUtf8();
}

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
        ASSERT_NO_FATAL_FAILURE(prepare());
        leaveToTheProgram();
        ASSERT_TRUE(sway.start(swayConfigFor(keys())));
        ASSERT_TRUE(sway.followBindings([this](const QString& command) { runBinding(command); }));
        // One keyboard of the test's for the whole test: a keyboard new to the compositor loses its first
        // key.
        ASSERT_TRUE(keyboard.start("wtype", {"-s", "3600000"}));
    }

    void TearDown() override {
        keyboard.stop();
        Dictation::TearDown();
    }

    // What a test stores for the program before it starts.
    virtual void prepare() {}
    // The keys sway binds: the dictation key, then the secondary-language key and the smartkeys.
    virtual QList<Qt::Key> keys() const { return {Qt::Key_F9}; }

    // The program, started with the compositor's socket (or another one standing for it).
    static bool startProgram(RunningProgram& program, const QString& waylandSocket = {}) {
        const QByteArray own = qgetenv("WAYLAND_DISPLAY");
        if (!waylandSocket.isEmpty())
            qputenv("WAYLAND_DISPLAY", waylandSocket.toLocal8Bit());
        const bool started = program.start();
        qputenv("WAYLAND_DISPLAY", own);
        return started && waitUntilTheProgramListens();
    }

    // The user's clipboard: a text and a second type, served by the test until the program takes over.
    void offerTheUsersClipboard() {
        user = std::make_unique<WaylandPasteboard>(WaylandConnection::instance());
        user->setContents({{"text/plain;charset=utf-8", "user clipboard"}, {"text/html", userHtml}});
        ASSERT_EQ(wlPaste({"-n"}), "user clipboard");
    }

    // foot focused, the program's front application agreeing.
    void focusFoot(const QString& output) {
        ASSERT_TRUE(startFoot(output));
        ASSERT_TRUE(sway.runCommand("[app_id=foot] focus"));
        ASSERT_TRUE(RunningProgram::until([&] { return sway.focusedApplication() == "foot"; }, 15000));
    }

    // The text arrives once, with no stray byte after it.
    void expectOnceInFoot(const QString& output, const QByteArray& expected) {
        EXPECT_TRUE(RunningProgram::until([&] { return contents(output) == expected; }, 30000))
            << contents(output).toHex(' ').toStdString();
        QTest::qWait(1000); // nothing more arrives: no second paste, no stray key
        EXPECT_EQ(contents(output), expected) << contents(output).toHex(' ').toStdString();
        EXPECT_FALSE(contents(output).contains('\x16'));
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

    // Holds the key while the speech plays, once the program has taken the start. One keyboard presses
    // and releases it: a keyboard that goes away lets go of its keys, which would fire the release binding
    // at once. The hold leaves room for a start command slow to launch on a busy machine.
    void dictateWithTheKey(const QString& key = QStringLiteral("F9")) {
        const qsizetype before = commandResults.size();
        QProcess hold;
        hold.start("wtype", {"-P", key, "-s", "9000", "-p", key});
        ASSERT_TRUE(hold.waitForStarted(5000));
        ASSERT_TRUE(RunningProgram::until([&] { return commandResults.size() > before; }, 6000))
            << "the start command did not run";
        EXPECT_EQ(commandResults.value(before), 0);
        ASSERT_NO_FATAL_FAILURE(playSpeech());
        ASSERT_TRUE(RunningProgram::until([&] { return hold.state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(hold.exitCode(), 0);
    }

    // The event loop runs meanwhile: the bindings' commands are run as they come.
    void playSpeech() {
        QProcess play;
        play.start("paplay", {"--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK"), speech});
        ASSERT_TRUE(RunningProgram::until([&] { return play.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(play.exitCode(), 0) << play.readAllStandardError().toStdString();
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SwaySession sway;
    ChildProcess keyboard;
    ChildProcess foot;
    QList<int> commandResults;
    QTemporaryDir files;
    std::unique_ptr<WaylandPasteboard> user;
    const QByteArray userHtml = "<i>user</i> clipboard";
};

// A style bound to foot's application id; the fake provider rewrites with it.
class WaylandStyles : public WaylandDictation {
protected:
    void prepare() override {
        server.setHandler([](const FakeHttpRequest& request) {
            if (request.path().endsWith("/chat/completions"))
                return FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"ls -l"}}]})");
            return FakeHttpReply::json(200, QJsonDocument(QJsonObject{{"text", spokenText}}).toJson());
        });
        UserDefaults::shared().setValue(LanguageModelSettings::preferredProviderKey, "custom");
        UserDefaults::shared().setValue(ModeProcessingService::stylesEnabledKey, true);
        // "Foot" is the name of foot's desktop entry, found by its application id.
        services_->modes().saveMode(
            Mode{.name = "Shell", .prompt = "Make it a shell command", .apps = {"Foot"}, .websites = {}}, 0);
    }
};

// Every key of the program bound by sway, from the lines the settings show.
class WaylandSmartkeys : public WaylandDictation {
protected:
    QList<Qt::Key> keys() const override {
        return {Qt::Key_F9, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8};
    }
};

} // namespace

TEST_F(WaylandDictation, TheTranscriptLandsOnceInFootByteForByteAndTheClipboardComesBack) {
    const ProgramResult none = runProgram(CORVELLAN_PROGRAM, {"--start-dictation"});
    EXPECT_EQ(none.exitCode, 1) << "no instance runs yet";
    EXPECT_TRUE(none.errorOutput.contains("not running")) << none.errorOutput.toStdString();

    ASSERT_NO_FATAL_FAILURE(offerTheUsersClipboard());
    const QString output = files.filePath("foot.out");
    RunningProgram program;
    ASSERT_TRUE(startProgram(program));
    ASSERT_NO_FATAL_FAILURE(focusFoot(output));
    const auto front = WaylandFrontmostApplication().current();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->applicationId, "foot");
    EXPECT_EQ(front->processId, foot.process().processId());

    dictateWithTheKey();
    // Pasted words stay apart from what is typed next.
    expectOnceInFoot(output, spokenText.toUtf8() + ' ');
    EXPECT_TRUE(RunningProgram::until([&] { return wlPaste({"-n"}) == "user clipboard"; }, 10000))
        << wlPaste({"-n"}).toStdString();
    EXPECT_EQ(wlPaste({"-n", "-t", "text/html"}), userHtml);
    EXPECT_TRUE(commandResults.size() >= 2 && !commandResults.contains(1)) << commandResults.size();
}

// A compositor without data-control: the program's own socket tells it of none, so it types the text
// through its virtual keyboard, and the user's clipboard is never touched.
TEST_F(WaylandDictation, WithoutDataControlTheTranscriptIsTypedOnceIntoFootAndTheClipboardIsLeftAlone) {
    HiddenGlobals withoutDataControl({"zwlr_data_control_manager_v1", "ext_data_control_manager_v1"});
    ASSERT_TRUE(withoutDataControl.start(qEnvironmentVariable("WAYLAND_DISPLAY")));
    ASSERT_NO_FATAL_FAILURE(offerTheUsersClipboard());
    // A line for the clipboard of the moment, and one more for each change.
    const QString changes = files.filePath("changes");
    ChildProcess watch;
    ASSERT_TRUE(watch.start("wl-paste", {"--watch", "sh", "-c", "cat >/dev/null; echo >> \"$0\"", changes}));
    ASSERT_TRUE(RunningProgram::until([&] { return contents(changes) == "\n"; }, 10000));
    const QString output = files.filePath("foot.out");
    RunningProgram program;
    ASSERT_TRUE(startProgram(program, withoutDataControl.socket()));
    EXPECT_GE(withoutDataControl.hiddenSoFar(), 1) << "the program was told of no data-control";
    ASSERT_NO_FATAL_FAILURE(focusFoot(output));

    dictateWithTheKey();
    expectOnceInFoot(output, spokenText.toUtf8() + ' ');
    EXPECT_EQ(contents(changes), "\n") << "the clipboard never changed";
    EXPECT_EQ(wlPaste({"-n", "-t", "text/html"}), userHtml);
}

// Typed into a terminal, a line break would be a Return that runs the first line: the lines arrive joined.
TEST_F(WaylandDictation, TypedTwoLineTextReachesFootAsOneLineWithoutAReturn) {
    server.setDefaultReply(FakeHttpReply::json(
        200, QJsonDocument(QJsonObject{{"text", "The quick\nbrown fox jumps"}}).toJson()));
    HiddenGlobals withoutDataControl({"zwlr_data_control_manager_v1", "ext_data_control_manager_v1"});
    ASSERT_TRUE(withoutDataControl.start(qEnvironmentVariable("WAYLAND_DISPLAY")));
    const QString output = files.filePath("foot.out");
    RunningProgram program;
    ASSERT_TRUE(startProgram(program, withoutDataControl.socket()));
    ASSERT_NO_FATAL_FAILURE(focusFoot(output));

    dictateWithTheKey();
    expectOnceInFoot(output, "The quick brown fox jumps ");
    EXPECT_FALSE(contents(output).contains('\r'));
}

// The program's windows run through Xwayland: a copy in one of its fields makes its own X11 clipboard the
// one a dictation reads, and a paste into one after a dictation reads the clipboard the program serves.
// Neither may wait for the GUI thread that is to answer it.
TEST_F(WaylandDictation, ACopyInTheProgramsOwnFieldAndAPasteIntoItAfterADictationFinishAtOnce) {
    const QString output = files.filePath("foot.out");
    RunningProgram program;
    ASSERT_TRUE(startProgram(program));
    const qint64 pid = program.pid();
    ASSERT_TRUE(QTest::qWaitFor([&] { return AccessibleWindows::pressButton(pid, "History"); }, 60000));
    const QString field = "Search...";
    const QString copied = "copied in the program";
    ASSERT_TRUE(QTest::qWaitFor([&] { return AccessibleWindows::setText(pid, field, copied); }, 20000));
    ASSERT_TRUE(AccessibleWindows::copyText(pid, field, 0, int(copied.size())));
    ASSERT_TRUE(RunningProgram::until([&] { return wlPaste({"-n"}) == copied.toUtf8(); }, 10000))
        << "Xwayland hands the program's X11 clipboard on";
    ASSERT_NO_FATAL_FAILURE(focusFoot(output));

    dictateWithTheKey();
    expectOnceInFoot(output, spokenText.toUtf8() + ' ');
    EXPECT_TRUE(RunningProgram::until([&] { return wlPaste({"-n"}) == copied.toUtf8(); }, 10000))
        << wlPaste({"-n"}).toStdString();
    EXPECT_TRUE(commandResults.size() >= 2 && !commandResults.contains(1)) << "every command was taken";

    // Xwayland hands the clipboard to its clients while one of their windows has the focus.
    ASSERT_TRUE(sway.runCommand(QStringLiteral("[pid=%1] focus").arg(pid)));
    ASSERT_TRUE(RunningProgram::until([&] { return sway.focusedApplication() != "foot"; }, 10000));
    ASSERT_TRUE(AccessibleWindows::setText(pid, field, {}));
    QElapsedTimer paste;
    paste.start();
    ASSERT_TRUE(AccessibleWindows::pasteText(pid, field, 0));
    const qint64 pasteMs = paste.elapsed();
    EXPECT_TRUE(RunningProgram::until([&] { return AccessibleWindows::textOf(pid, field) == copied; }, 3000))
        << AccessibleWindows::textOf(pid, field).value_or("(none)").toStdString() << " after " << pasteMs
        << " ms; " << wlPaste({"-l"}).toStdString();
    EXPECT_LT(pasteMs, 1000) << "the paste waited for the program's own answer";
}

TEST_F(WaylandStyles, AStyleForFootsApplicationIdRewritesADictationIntoFoot) {
    const QString output = files.filePath("foot.out");
    RunningProgram program;
    ASSERT_TRUE(startProgram(program));
    ASSERT_NO_FATAL_FAILURE(focusFoot(output));

    dictateWithTheKey();
    expectOnceInFoot(output, "ls -l ");
    EXPECT_TRUE(chatUserMessage().endsWith(
        spokenText + "\n\nInstruction: " + ModeProcessingService::instruction("Make it a shell command")))
        << chatUserMessage().toStdString();
}

// The window's selected words are captured as the dictation starts (a copy, where the accessibility bus
// does not tell them), and the user's clipboard comes back with every type, the password hint too.
TEST_F(WaylandDictation, ToggleTwiceMakesOneDictationIntoANativeQtWindowAndTheClipboardComesBackWhole) {
    ChildProcess owner;
    ASSERT_TRUE(owner.start(CORVELLAN_CLIPBOARD_OWNER,
                            {"text/plain;charset=utf-8", "file:///home/user/a.txt", "text/uri-list",
                             "file:///home/user/a.txt\r\n", "x-kde-passwordManagerHint", "secret"}));
    ASSERT_TRUE(owner.waitForLine("ready", std::chrono::seconds(10)));
    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(waitUntilTheProgramListens());
    TextTarget wayland;
    qputenv("QT_QPA_PLATFORM", "wayland"); // not through Xwayland
    const bool started = wayland.start("selected words");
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
    EXPECT_TRUE(RunningProgram::until(
        [&] {
            return wlPaste({"-n", "-t", "x-kde-passwordManagerHint"}) == "secret";
        },
        10000));
    QList<QByteArray> types = wlPaste({"-l"}).trimmed().split('\n');
    std::ranges::sort(types);
    EXPECT_EQ(types,
              (QList<QByteArray>{"text/plain;charset=utf-8", "text/uri-list", "x-kde-passwordManagerHint"}));
    EXPECT_EQ(wlPaste({"-n", "-t", "text/uri-list"}), "file:///home/user/a.txt\r\n");
    EXPECT_EQ(wlPaste({"-n"}), "file:///home/user/a.txt");
}

// The secondary-language key dictates in that language; each smartkey reaches its tool, which asks to be
// set up first.
TEST_F(WaylandSmartkeys, EachKeysBindingReachesItsKeyWithoutAWindowOfTheProgramFocused) {
    const QString output = files.filePath("foot.out");
    RunningProgram program;
    ASSERT_TRUE(startProgram(program));
    ASSERT_NO_FATAL_FAILURE(focusFoot(output));

    dictateWithTheKey("F5");
    expectOnceInFoot(output, spokenText.toUtf8() + ' ');
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_TRUE(server.requests().last().body.contains("name=\"language\"\r\n\r\nes\r\n"))
        << "not dictated in the secondary language";

    for (const auto& [key, tool] : {std::pair{"F6", "Tolva Edit"}, std::pair{"F7", "Tolva Assistant"},
                                    std::pair{"F8", "Tolva Perplexity"}}) {
        const qsizetype before = commandResults.size();
        ASSERT_TRUE(runProgram("wtype", {"-P", key, "-s", "200", "-p", key}).succeeded());
        EXPECT_TRUE(RunningProgram::until([&] { return commandResults.size() >= before + 2; }, 10000)) << key;
        EXPECT_FALSE(commandResults.mid(before).contains(1)) << key;
        EXPECT_TRUE(program.showsLabel(QString::fromLatin1(tool) + " Not Configured")) << key;
        ASSERT_TRUE(program.press("Cancel")) << key;
    }
}

namespace {

// The program's share of a cloud dictation on sway, measured as the X11 cloud road measures it: from the
// release reaching the program (here its command's request, there the X server's key event) to the text in
// a native Wayland window. bench/dictation-overhead.sh runs both.
class WaylandRoad : public Dictation {
protected:
    void SetUp() override {
        Dictation::SetUp();
        ASSERT_NO_FATAL_FAILURE(useCloudProvider());
        UserDefaults::shared().setValue("recording.soundEnabled", false);
        UserDefaults::shared().sync();
        services_.reset();
        ASSERT_TRUE(sway.start({}));
        startServices(); // the Wayland ones now
    }

    void TearDown() override {
        coordinator.reset();
        services_.reset();
        Dictation::TearDown();
    }

    SwaySession sway;
};

} // namespace

TEST_F(WaylandRoad, CloudRoadPastesTheProvidersTextIntoANativeWindow) {
    TextTarget wayland;
    qputenv("QT_QPA_PLATFORM", "wayland");
    const bool started = wayland.start();
    qunsetenv("QT_QPA_PLATFORM");
    ASSERT_TRUE(started);
    ASSERT_TRUE(RunningProgram::until([&] { return sway.focusedApplication() == "text-target"; }, 15000));
    makeCoordinator();

    QElapsedTimer clock;
    clock.start();
    qint64 releaseSeen = 0;
    QObject::connect(coordinator.get(), &AppCoordinator::holdToRecordReleased, coordinator.get(),
                     [&] { releaseSeen = clock.elapsed(); });
    HotkeyRegistrar& hotkeys = services_->hotkeys();
    hotkeys.press(KeyboardShortcutService::holdToRecord);
    ASSERT_TRUE(waitForState(AppState::Kind::recording));
    const ProgramResult played =
        runProgram("paplay", {"--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK"), speech}, 30s);
    EXPECT_TRUE(played.succeeded()) << played.errorOutput.toStdString();
    hotkeys.release(KeyboardShortcutService::holdToRecord);
    ASSERT_TRUE(runUntil([&] { return wayland.text().trimmed() == "Hello from the cloud"; }, 15000))
        << wayland.text().toStdString();
    const qint64 landed = clock.elapsed();
    ASSERT_GT(releaseSeen, 0);
    std::cout << "[ MEASURE  ] release to text " << landed - releaseSeen << " ms, program overhead "
              << landed - releaseSeen - recordingTailMs << " ms" << std::endl;
}

namespace {

// The press of a dictation to the first recorded block, with the real recorder, clipboard and selection
// capture of the sway session, and the clipboard owned by another client. bench/wayland-press-to-sample.sh
// runs it for its figures.
class WaylandStart : public WaylandRoad {
protected:
    // Every text type answered, and count types more that never are, as a busy or hung application leaves
    // them.
    bool ownTheClipboard(int unanswered) {
        QStringList arguments;
        for (const QString& type : Pasteboard::textTypes())
            arguments << type << "the user's text";
        for (int i = 0; i < unanswered; ++i)
            arguments << QStringLiteral("application/x-corvellan-slow-%1").arg(i) << "-";
        owner.stop();
        return owner.start(CORVELLAN_CLIPBOARD_OWNER, arguments) &&
               owner.waitForLine("ready", std::chrono::seconds(10)).has_value();
    }

    // How long from the press the first block took to reach the recording; -1 when none came.
    qint64 pressToFirstBlock() {
        SettingsManager settings{UserDefaults::shared()};
        const AppServices& services = *services_;
        AudioRecorderService recorder{settings, AudioRecorderService::desktopEnvironment(
                                                    services.permissions(), services.audioDeviceManager(),
                                                    services.log(), services.wake())};
        ClipboardService clipboard{settings,
                                   {services.pasteboard(), services.keys(), services.frontmost(),
                                    services.accessibility(), services.defaults(), Clock::system(),
                                    services.notifications()}};
        TranscriptionService selection{{services.accessibility(), services.pasteboard(), services.keys(),
                                        services.frontmost(), Clock::system()}};
        LiveDictationRecorder dictationRecorder{recorder};
        DesktopDictationFeedback feedback{services_->indicator(), services_->recordingCoordinator(),
                                          services_->soundEffects()};
        ClipboardTextDelivery delivery{clipboard, selection};
        FakeEngines engines;
        AppCoordinator start({dictationRecorder, feedback, delivery, engines}, Clock::system(),
                             UserDefaults::shared());
        QElapsedTimer sincePress;
        qint64 firstBlock = -1;
        QObject::connect(&recorder, &AudioRecorderService::audioWritten, &recorder, [&] {
            if (firstBlock < 0)
                firstBlock = sincePress.elapsed();
        });
        sincePress.start();
        start.handleHoldToRecordPressed();
        runUntil([&] { return firstBlock >= 0; }, 60000);
        // The clipboard read and the capture end before the next start.
        runUntil([] { return false; }, 1500);
        start.forceReset();
        runUntil([&] { return !recorder.isRecording(); }, 5000);
        return firstBlock;
    }

    ChildProcess owner;
};

} // namespace

TEST_F(WaylandStart, AClipboardOwnerThatAnswersNothingButTextDelaysNoRecording) {
    // Silence played at low latency keeps the session's null sink delivering like a microphone.
    ChildProcess silence;
    ASSERT_TRUE(silence.start("sh", {"-c",
                                     "exec pacat --playback --raw --latency-msec=10 --device=\"$0\" "
                                     "</dev/zero",
                                     qEnvironmentVariable("CORVELLAN_TEST_SINK")}));
    ASSERT_TRUE(ownTheClipboard(0));
    const qint64 warm = pressToFirstBlock(); // opens the input once
    ASSERT_GE(warm, 0);
    const qint64 plain = pressToFirstBlock();
    ASSERT_TRUE(ownTheClipboard(25));
    const qint64 slowOwner = pressToFirstBlock();
    std::cout << "[ MEASURE  ] press to first block: plain clipboard " << plain << " ms, 30-type slow owner "
              << slowOwner << " ms" << std::endl;
    ASSERT_GE(plain, 0);
    ASSERT_GE(slowOwner, 0) << "no block reached the recording";
    EXPECT_LT(slowOwner - plain, 300);
    EXPECT_EQ(wlPaste({"-n", "-t", "text/plain"}), "the user's text")
        << "the owner still holds the clipboard";
}
