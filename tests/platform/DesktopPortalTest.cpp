#include "platform/portal/DesktopPortal.h"
#include "capture/KeyboardShortcutService.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/portal/PortalHotkeyRegistrar.h"
#include "platform/portal/PortalKeyEventPoster.h"
#include "support/FakeClock.h"
#include "support/PortalDouble.h"
#include "support/RecordingLoggingService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int answerTimeoutMs = 5000;

class DesktopPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(desktop.start());
        double_ = desktop.portal.get();
        portal = desktop.program.get();
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.conf")));
    }

    std::unique_ptr<PortalKeyEventPoster> makePoster() {
        return std::make_unique<PortalKeyEventPoster>(
            *defaults, *portal, portal->version(QStringLiteral("org.freedesktop.portal.RemoteDesktop")));
    }

    // Waits for the poster's session to answer: ready, or the refusal it reports. The probe is a key
    // release, which the portal is seen to receive before the test goes on.
    std::expected<void, KeyEventError> settled(KeyEventPoster& poster) {
        std::expected<void, KeyEventError> outcome;
        (void)QTest::qWaitFor(
            [&] {
                outcome = poster.postKey(KeyEventPoster::Key::Return, KeyEventPoster::noModifier, false);
                return outcome || outcome.error().kind() != KeyEventError::Kind::awaitingConsent;
            },
            answerTimeoutMs);
        if (outcome) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !double_->keysyms().isEmpty(); }, answerTimeoutMs));
            double_->clearKeycodes();
        }
        return outcome;
    }

    QTemporaryDir folder;
    PortalOnPrivateBus desktop;
    PortalDouble* double_ = nullptr;
    DesktopPortal* portal = nullptr;
    std::unique_ptr<UserDefaults> defaults;
};

TEST_F(DesktopPortalTest, TheVersionOfAnInterfaceNoPortalOffersIsNone) {
    EXPECT_EQ(portal->version(QStringLiteral("org.freedesktop.portal.RemoteDesktop")), 2u);
    EXPECT_EQ(portal->version(QStringLiteral("org.freedesktop.portal.Screenshot")), 0u);
}

TEST_F(DesktopPortalTest, AHeldKeyPressesOnActivatedAndReleasesOnDeactivated) {
    PortalHotkeyRegistrar registrar(*defaults, *portal);
    registrar.setShortcut(QStringLiteral("holdToRecord"),
                          KeyCombination{Qt::Key_D, Qt::ControlModifier | Qt::AltModifier});
    registrar.setShortcut(QStringLiteral("cancelRecording"), KeyCombination{Qt::Key_Escape, Qt::NoModifier});
    registrar.setDescription(QStringLiteral("holdToRecord"), QStringLiteral("Dictate while held"));
    QStringList actions;
    registrar.setKeyDownAction(QStringLiteral("holdToRecord"), [&] { actions << QStringLiteral("down"); });
    registrar.setKeyUpAction(QStringLiteral("holdToRecord"), [&] { actions << QStringLiteral("up"); });
    QSignalSpy assigned(&registrar, &HotkeyRegistrar::desktopTriggerChanged);
    ASSERT_TRUE(registrar.enable({QStringLiteral("holdToRecord"), QStringLiteral("cancelRecording")}));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !registrar.desktopTrigger(QStringLiteral("holdToRecord")).isEmpty(); },
                        answerTimeoutMs));
    // Both shortcuts are offered in one request, each with its key as the preferred trigger; a bare
    // Escape would take the key from every application, so it is offered with Super.
    ASSERT_EQ(double_->callsOf(QStringLiteral("BindShortcuts")).size(), 1);
    const PortalDouble::Shortcuts bound = double_->boundShortcuts();
    ASSERT_EQ(bound.size(), 2);
    EXPECT_EQ(bound[0].first, QStringLiteral("cancelRecording"));
    EXPECT_EQ(bound[0].second.value(QStringLiteral("preferred_trigger")), QStringLiteral("LOGO+Escape"));
    EXPECT_EQ(bound[1].first, QStringLiteral("holdToRecord"));
    EXPECT_EQ(bound[1].second.value(QStringLiteral("preferred_trigger")), QStringLiteral("CTRL+ALT+d"));
    EXPECT_EQ(bound[1].second.value(QStringLiteral("description")), QStringLiteral("Dictate while held"));
    EXPECT_EQ(registrar.desktopTrigger(QStringLiteral("holdToRecord")), QStringLiteral("Ctrl+Alt+D"));
    EXPECT_GE(assigned.size(), 1);

    // The desktop repeats Activated while the key is held; only the first press counts.
    double_->activate(QStringLiteral("holdToRecord"), 1000);
    double_->activate(QStringLiteral("holdToRecord"), 1030);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return registrar.isHeld(QStringLiteral("holdToRecord")); }, answerTimeoutMs));
    double_->deactivate(QStringLiteral("holdToRecord"), 4000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !registrar.isHeld(QStringLiteral("holdToRecord")); }, answerTimeoutMs));
    EXPECT_EQ(actions, (QStringList{QStringLiteral("down"), QStringLiteral("up")}));
}

// The desktop keeps what the user assigned: it shows from the start, even when binding again is refused,
// and follows a change made in the desktop's settings.
TEST_F(DesktopPortalTest, TheAssignedTriggerIsListedAtStartAndFollowsTheDesktop) {
    double_->assignTrigger(QStringLiteral("holdToRecord"), QStringLiteral("Super+H"));
    double_->setResponse(QStringLiteral("BindShortcuts"), DesktopPortal::cancelled);
    PortalHotkeyRegistrar registrar(*defaults, *portal);
    registrar.setShortcut(QStringLiteral("holdToRecord"), KeyCombination{Qt::Key_D, Qt::ControlModifier});
    ASSERT_TRUE(registrar.enable({QStringLiteral("holdToRecord")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return registrar.desktopTrigger(QStringLiteral("holdToRecord")) == QStringLiteral("Super+H"); },
        answerTimeoutMs));
    // The program registered its id before anything else asked the portal.
    EXPECT_EQ(double_->registeredApplications(), QStringList{PortalOnPrivateBus::applicationId});

    QSignalSpy changed(&registrar, &HotkeyRegistrar::desktopTriggerChanged);
    double_->assignTrigger(QStringLiteral("holdToRecord"), QStringLiteral("Ctrl+Space"));
    ASSERT_TRUE(changed.wait(answerTimeoutMs));
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("holdToRecord"));
    EXPECT_EQ(registrar.desktopTrigger(QStringLiteral("holdToRecord")), QStringLiteral("Ctrl+Space"));
}

// The program's shortcuts as the running program sets them up: the coordinator registers its pairs, and the
// first recording registers Escape and switches it on and off.
struct ProgramShortcuts {
    ProgramShortcuts(UserDefaults& defaults, DesktopPortal& portal)
        : registrar(defaults, portal), service(registrar, clock, log, notifications) {
        service.registerHoldToRecordShortcut([this] { ++presses; }, {});
        service.registerSecondaryLanguageShortcut({}, {});
        service.registerTolvaEditShortcut({}, {});
        service.registerTolvaAssistantShortcut({}, {});
        service.registerTolvaPerplexityShortcut({}, {});
    }

    PortalHotkeyRegistrar registrar;
    FakeClock clock;
    RecordingLoggingService log;
    NotificationCenter notifications;
    KeyboardShortcutService service;
    int presses = 0;
    int cancels = 0;
};

// The interface allows one bind per session: every shortcut the program has is offered at start, also
// those that are off, and switching one on or off later asks the desktop nothing.
TEST_F(DesktopPortalTest, EveryShortcutIsBoundOnceAtStartAndSwitchingOneOnAsksNothingAnew) {
    ProgramShortcuts program(*defaults, *portal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return double_->callsOf(QStringLiteral("BindShortcuts")).size() == 1; },
                                answerTimeoutMs));
    QHash<QString, QString> preferred;
    for (const auto& [name, properties] : double_->boundShortcuts())
        preferred.insert(name, properties.value(QStringLiteral("preferred_trigger")).toString());
    EXPECT_EQ(preferred, (QHash<QString, QString>{{"cancelRecording", "LOGO+Escape"},
                                                  {"holdToRecord", "LOGO+period"},
                                                  {"holdToRecordSecondaryLanguage", ""},
                                                  {"triggerTolvaAssistant", ""},
                                                  {"triggerTolvaEdit", ""},
                                                  {"triggerTolvaPerplexity", ""}}));

    // The first recording: the indicator registers Escape and switches it on, then off. The desktop's
    // signals come in order, so a press of the dictation key shows the ones before it were handled.
    program.service.registerCancelRecordingShortcut([&] { ++program.cancels; });
    const QString cancel = KeyboardShortcutService::cancelRecording;
    const QString hold = KeyboardShortcutService::holdToRecord;
    int presses = 0;
    const auto pressTheDictationKey = [&] {
        program.clock.advance(1000);
        double_->activate(hold, 1);
        double_->deactivate(hold, 2);
        ++presses;
        return QTest::qWaitFor([&] { return program.presses == presses; }, answerTimeoutMs);
    };
    double_->activate(cancel, 10);
    double_->deactivate(cancel, 20);
    ASSERT_TRUE(pressTheDictationKey());
    EXPECT_EQ(program.cancels, 0) << "an Activated of a shortcut that is off is ignored";
    program.service.setCancelShortcutActive(true);
    double_->activate(cancel, 30);
    double_->deactivate(cancel, 40);
    ASSERT_TRUE(pressTheDictationKey());
    EXPECT_EQ(program.cancels, 1);
    program.service.setCancelShortcutActive(false);
    double_->activate(cancel, 50);
    double_->deactivate(cancel, 60);
    ASSERT_TRUE(pressTheDictationKey());
    EXPECT_EQ(program.cancels, 1);

    QTest::qWait(100); // a second bind would have been sent by now
    const QHash<QString, int> binds = double_->bindsPerSession();
    ASSERT_EQ(binds.size(), 1);
    EXPECT_EQ(binds.cbegin().value(), 1);
}

// A session the desktop closed, and one lost with the portal itself, are made again and bound again: the
// key keeps working.
TEST_F(DesktopPortalTest, AClosedOrLostSessionIsMadeAgainAndBoundAgain) {
    ProgramShortcuts program(*defaults, *portal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return double_->callsOf(QStringLiteral("BindShortcuts")).size() == 1; },
                                answerTimeoutMs));

    double_->closeSessions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return double_->callsOf(QStringLiteral("BindShortcuts")).size() == 2; },
                                answerTimeoutMs));
    EXPECT_EQ(double_->callsOf(QStringLiteral("CreateSession")).size(), 2);
    double_->activate(KeyboardShortcutService::holdToRecord, 10);
    double_->deactivate(KeyboardShortcutService::holdToRecord, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.presses == 1; }, answerTimeoutMs));

    // The portal ends and another takes its name: its sessions are gone without a Closed.
    desktop.portal.reset();
    desktop.portal = PortalDouble::serve(desktop.bus.connect(QStringLiteral("portal-again")));
    ASSERT_TRUE(desktop.portal);
    double_ = desktop.portal.get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return double_->callsOf(QStringLiteral("BindShortcuts")).size() == 1; },
                                answerTimeoutMs));
    program.clock.advance(1000);
    double_->activate(KeyboardShortcutService::holdToRecord, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.presses == 2; }, answerTimeoutMs));
    for (const auto& [session, count] : double_->bindsPerSession().asKeyValueRange())
        EXPECT_EQ(count, 1) << session.toStdString();
}

// Asking again after a refusal (the onboarding's Ask Again) takes a new session: the refused one's bind is
// spent.
TEST_F(DesktopPortalTest, AskingAgainAfterARefusalBindsInANewSession) {
    double_->setResponse(QStringLiteral("BindShortcuts"), DesktopPortal::cancelled);
    PortalHotkeyRegistrar registrar(*defaults, *portal);
    registrar.setShortcut(QStringLiteral("holdToRecord"), KeyCombination{Qt::Key_D, Qt::ControlModifier});
    registrar.enable({QStringLiteral("holdToRecord")});
    std::optional<std::optional<QString>> first;
    registrar.requestConsent([&](std::optional<QString> refusal) { first = refusal; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, answerTimeoutMs));
    ASSERT_TRUE(first->has_value());

    double_->setResponse({}, 0);
    std::optional<std::optional<QString>> second;
    registrar.requestConsent([&](std::optional<QString> refusal) { second = refusal; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, answerTimeoutMs));
    EXPECT_FALSE(second->has_value());
    const QHash<QString, int> binds = double_->bindsPerSession();
    EXPECT_EQ(double_->callsOf(QStringLiteral("BindShortcuts")).size(), 2);
    for (const auto& [session, count] : binds.asKeyValueRange())
        EXPECT_EQ(count, 1) << session.toStdString();
    EXPECT_EQ(double_->openSessions().size(), 1) << "the refused session was closed";
}

TEST_F(DesktopPortalTest, ARefusedBindingIsReportedInWords) {
    double_->setResponse(QStringLiteral("BindShortcuts"), DesktopPortal::cancelled);
    PortalHotkeyRegistrar registrar(*defaults, *portal);
    registrar.setShortcut(QStringLiteral("holdToRecord"), KeyCombination{Qt::Key_D, Qt::ControlModifier});
    QSignalSpy failed(&registrar, &HotkeyRegistrar::registrationFailed);
    registrar.enable({QStringLiteral("holdToRecord")});
    ASSERT_TRUE(failed.wait(answerTimeoutMs));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("holdToRecord"));
    EXPECT_TRUE(failed.at(0).at(1).toString().contains(QStringLiteral("did not bind")));
}

TEST_F(DesktopPortalTest, TheRestoreTokenIsKeptAndSentAtTheNextStart) {
    {
        auto poster = makePoster();
        poster->prepare();
        ASSERT_TRUE(settled(*poster));
        const auto select = double_->callsOf(QStringLiteral("SelectDevices"));
        ASSERT_EQ(select.size(), 1);
        EXPECT_EQ(select[0].options.value(QStringLiteral("types")).toUInt(), 1u); // the keyboard only
        EXPECT_EQ(select[0].options.value(QStringLiteral("persist_mode")).toUInt(), 2u);
        EXPECT_FALSE(select[0].options.contains(QStringLiteral("restore_token")));
        EXPECT_EQ(defaults->stringValue(PortalKeyEventPoster::restoreTokenKey), QStringLiteral("restore-1"));
    }
    // The next start restores the session at once, before any dictation, with the token kept; the
    // portal's new token replaces the spent one.
    double_->setRestoreToken(QStringLiteral("restore-2"));
    auto poster = makePoster();
    ASSERT_TRUE(settled(*poster));
    const auto select = double_->callsOf(QStringLiteral("SelectDevices"));
    ASSERT_EQ(select.size(), 2);
    EXPECT_EQ(select[1].options.value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("restore-1"));
    EXPECT_EQ(defaults->stringValue(PortalKeyEventPoster::restoreTokenKey), QStringLiteral("restore-2"));
}

// The desktop applies the user's layout to key codes: the paste and copy keys go as the symbols they
// type, so Dvorak gets Ctrl+V and not Ctrl+K. The hotkey's modifiers, still held on the user's keyboard,
// are let go first: the seat's modifiers are those of all its keyboards.
TEST_F(DesktopPortalTest, PasteAndCopyKeysLandAsThemselvesInEveryLayoutWithTheHotkeyLetGo) {
    using Layout = PortalDouble::Layout;
    struct Case {
        KeyEventPoster::Key key;
        int modifiers;
        QString received;
    };
    const Case cases[] = {
        {KeyEventPoster::Key::V, KeyEventPoster::control, "Control+v"},
        {KeyEventPoster::Key::V, KeyEventPoster::control | KeyEventPoster::shift, "Control+Shift+v"},
        {KeyEventPoster::Key::C, KeyEventPoster::control, "Control+c"},
        {KeyEventPoster::Key::Insert, KeyEventPoster::shift, "Shift+Insert"},
    };
    auto poster = makePoster();
    poster->prepare();
    ASSERT_TRUE(settled(*poster));
    for (const Layout layout : {Layout::us, Layout::dvorak}) {
        double_->setLayout(layout);
        for (const Case& each : cases) {
            SCOPED_TRACE(each.received.toStdString() + (layout == Layout::dvorak ? " in Dvorak" : ""));
            double_->clearKeycodes();
            double_->holdKeys({125, 42}); // Super and Shift of the dictation key
            poster->releaseHeldModifiers();
            ASSERT_TRUE(poster->postKey(each.key, each.modifiers, true));
            ASSERT_TRUE(poster->postKey(each.key, each.modifiers, false));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !double_->received().isEmpty(); }, answerTimeoutMs));
            QTest::qWait(50); // nothing more arrives
            EXPECT_EQ(double_->received(), QStringList{each.received});
        }
    }
}

// Typed text: a line break is Shift+Return (a new line, not a sent message); into a terminal, which would
// run each line, the lines are joined with a space.
TEST_F(DesktopPortalTest, TextIsTypedAsKeySymbolsWithLineBreaksThatSubmitNothing) {
    using Target = KeyEventPoster::TextTarget;
    auto poster = makePoster();
    ASSERT_FALSE(poster->typeText(QStringLiteral("early"), Target::application)); // before the answer
    poster->prepare();
    ASSERT_TRUE(settled(*poster));
    EXPECT_TRUE(double_->keysyms().isEmpty());

    struct Case {
        QString text;
        Target target;
        QStringList received;
    };
    // Latin-1 symbols are their code points, others the code point plus 0x1000000; a bell is not typed.
    const Case cases[] = {
        {QStringLiteral("Aé\n\a€\t😀"),
         Target::application,
         {"A", "U+00E9", "Shift+Return", "U+20AC", "Tab", "U+1F600"}},
        {QStringLiteral("a\r\nb\n\nc"),
         Target::application,
         {"a", "Shift+Return", "b", "Shift+Return", "Shift+Return", "c"}},
        {QStringLiteral("ls\r\n\nrm x\n"), Target::terminal, {"l", "s", " ", "r", "m", " ", "x", " "}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text.toStdString());
        double_->clearKeycodes();
        ASSERT_TRUE(poster->typeText(each.text, each.target));
        ASSERT_TRUE(QTest::qWaitFor([&] { return double_->received().size() >= each.received.size(); },
                                    answerTimeoutMs));
        QTest::qWait(50); // nothing more arrives
        EXPECT_EQ(double_->received(), each.received);
        EXPECT_TRUE(double_->keycodes().isEmpty());
    }
}

TEST_F(DesktopPortalTest, ARefusalOrAClosedSessionFailsThePasteInWordsAndAsksAgainNextTime) {
    double_->setResponse(QStringLiteral("Start"), DesktopPortal::cancelled);
    auto poster = makePoster();
    poster->prepare();
    auto refused = settled(*poster);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), KeyEventError::Kind::refused);
    EXPECT_TRUE(refused.error().description().contains(QStringLiteral("did not allow")));
    EXPECT_TRUE(double_->keycodes().isEmpty());
    EXPECT_TRUE(defaults->stringValue(PortalKeyEventPoster::restoreTokenKey).isEmpty());

    // The next dictation asks again; this time the user agrees, then the desktop ends the session.
    double_->setResponse({}, 0);
    poster->prepare();
    ASSERT_TRUE(settled(*poster));
    EXPECT_EQ(double_->callsOf(QStringLiteral("Start")).size(), 2);
    double_->closeSessions();
    std::expected<void, KeyEventError> closed;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            closed = poster->postKey(KeyEventPoster::Key::V, KeyEventPoster::control, true);
            return !closed;
        },
        answerTimeoutMs));
    EXPECT_EQ(closed.error().kind(), KeyEventError::Kind::sessionClosed);
}

} // namespace
