#include "platform/portal/PortalKeyEventPoster.h"

#include "PortalRemoteDesktopProxy.h"
#include "PortalSessionProxy.h"
#include "platform/UserDefaults.h"
#include "platform/portal/DesktopPortal.h"
#include "platform/wayland/TypedCharacters.h"

namespace {

// Keys go as the symbols they type: the desktop finds the key for each in the user's layout (a key code
// is a position, and a layout other than US types something else there: V is K in Dvorak).
constexpr uint32_t controlKeysym = 0xffe3; // Control_L
constexpr uint32_t shiftKeysym = 0xffe1;   // Shift_L

uint32_t keysymFor(KeyEventPoster::Key key) {
    switch (key) {
    case KeyEventPoster::Key::V:
        return 0x76;
    case KeyEventPoster::Key::C:
        return 0x63;
    case KeyEventPoster::Key::Return:
        return 0xff0d;
    case KeyEventPoster::Key::Insert:
        return 0xff63;
    }
    return 0;
}

// The keys that hold a modifier, by evdev code (left and right Control, Shift, Alt, Super): a position, as
// the user's held key is one.
constexpr int modifierCodes[] = {29, 97, 42, 54, 56, 100, 125, 126};

constexpr uint keyboardDevice = 1;
// Kept until the user revokes it, where the portal offers that (version 2).
constexpr uint persistUntilRevoked = 2;

} // namespace

PortalKeyEventPoster::PortalKeyEventPoster(UserDefaults& defaults, DesktopPortal& portal, uint version,
                                           QObject* parent)
    : QObject(parent), defaults_(defaults), portal_(portal), version_(version),
      proxy_(new PortalRemoteDesktopProxy(DesktopPortal::service, DesktopPortal::path, portal.bus(), this)) {
    if (version_ >= 2 && !defaults_.stringValue(restoreTokenKey).isEmpty())
        prepare();
}

PortalKeyEventPoster::~PortalKeyEventPoster() {
    if (session_)
        session_->Close();
}

void PortalKeyEventPoster::prepare() {
    if (state_ == State::starting || state_ == State::ready)
        return;
    state_ = State::starting;
    const QVariantMap options{{QStringLiteral("session_handle_token"), portal_.newToken()}};
    portal_.request(
        options, [this](const QVariantMap& withToken) { return proxy_->CreateSession(withToken); },
        [this](uint response, const QVariantMap& results) {
            if (response != DesktopPortal::success)
                return fail(State::refused);
            sessionPath_ =
                QDBusObjectPath(DesktopPortal::handleIn(results, QStringLiteral("session_handle")));
            session_ =
                new PortalSessionProxy(DesktopPortal::service, sessionPath_.path(), portal_.bus(), this);
            connect(session_, &PortalSessionProxy::Closed, this, [this] { fail(State::closed); });
            selectDevices();
        });
}

void PortalKeyEventPoster::selectDevices() {
    QVariantMap options{{QStringLiteral("types"), keyboardDevice}};
    if (version_ >= 2) {
        options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
        if (const QString token = defaults_.stringValue(restoreTokenKey); !token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
    }
    portal_.request(
        options,
        [this](const QVariantMap& withToken) { return proxy_->SelectDevices(sessionPath_, withToken); },
        [this](uint response, const QVariantMap&) {
            if (response != DesktopPortal::success)
                return fail(State::refused);
            start();
        });
}

void PortalKeyEventPoster::start() {
    portal_.request(
        {}, [this](const QVariantMap& options) { return proxy_->Start(sessionPath_, QString(), options); },
        [this](uint response, const QVariantMap& results) {
            if (response != DesktopPortal::success ||
                !(results.value(QStringLiteral("devices")).toUInt() & keyboardDevice))
                return fail(State::refused);
            // Each start gives a new token; the one sent is spent.
            if (const QString token = results.value(QStringLiteral("restore_token")).toString();
                !token.isEmpty())
                defaults_.setValue(restoreTokenKey, token);
            state_ = State::ready;
            answerWaiting();
        });
}

void PortalKeyEventPoster::requestConsent(std::function<void(std::expected<void, KeyEventError>)> done) {
    if (state_ == State::ready)
        return done({});
    waiting_.append(std::move(done));
    prepare();
}

void PortalKeyEventPoster::answerWaiting() {
    const auto answer = readiness();
    for (const auto& done : std::exchange(waiting_, {}))
        done(answer);
}

void PortalKeyEventPoster::fail(State state) {
    state_ = state;
    if (session_) {
        if (state != State::closed)
            session_->Close();
        session_->deleteLater();
        session_ = nullptr;
    }
    sessionPath_ = {};
    answerWaiting();
}

std::expected<void, KeyEventError> PortalKeyEventPoster::readiness() const {
    switch (state_) {
    case State::ready:
        return {};
    case State::idle:
    case State::starting:
        return std::unexpected(KeyEventError(KeyEventError::Kind::awaitingConsent));
    case State::refused:
        return std::unexpected(KeyEventError(KeyEventError::Kind::refused));
    case State::closed:
        return std::unexpected(KeyEventError(KeyEventError::Kind::sessionClosed));
    }
    return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
}

std::expected<void, KeyEventError> PortalKeyEventPoster::postKey(Key key, int modifiers, bool down) {
    if (auto ready = readiness(); !ready)
        return ready;
    QList<uint32_t> keysyms;
    if (modifiers & control)
        keysyms.append(controlKeysym);
    if (modifiers & shift)
        keysyms.append(shiftKeysym);
    keysyms.append(keysymFor(key));
    if (!down)
        std::reverse(keysyms.begin(), keysyms.end());
    for (const uint32_t keysym : keysyms)
        sendKeysym(keysym, down);
    return {};
}

// The desktop keeps one modifier state for all the seat's keyboards, the portal's among them: the hotkey's
// modifiers the user still holds would combine with the posted keys, and a release on this keyboard lets
// them go.
void PortalKeyEventPoster::releaseHeldModifiers() {
    if (!readiness())
        return;
    for (const int code : modifierCodes)
        proxy_->NotifyKeyboardKeycode(sessionPath_, {}, code, 0u);
}

void PortalKeyEventPoster::sendKeysym(uint32_t keysym, bool down) {
    proxy_->NotifyKeyboardKeysym(sessionPath_, {}, int(keysym), down ? 1u : 0u);
}

std::expected<void, KeyEventError> PortalKeyEventPoster::typeText(const QString& text, TextTarget target) {
    if (auto ready = readiness(); !ready)
        return ready;
    for (const TypedCharacters::Stroke& stroke : TypedCharacters::strokes(text, target)) {
        if (stroke.shifted)
            sendKeysym(shiftKeysym, true);
        sendKeysym(stroke.keysym, true);
        sendKeysym(stroke.keysym, false);
        if (stroke.shifted)
            sendKeysym(shiftKeysym, false);
    }
    return {};
}
