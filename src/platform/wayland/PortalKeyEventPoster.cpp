/*
 * Sends key strokes and text through a remote desktop session of the portal. Creating the session,
 * selecting the keyboard and starting are asked one from the callback of the other, while state_
 * goes from starting to ready, or through fail to refused or closed. Sending works only when
 * ready; callers of requestConsent wait in waiting_ until the chain ends either way. A restore
 * token kept in the defaults carries the user's permission over to the next session.
 */
#include "platform/wayland/PortalKeyEventPoster.h"

#include "PortalRemoteDesktopProxy.h"
#include "PortalSessionProxy.h"
#include "platform/UserDefaults.h"
#include "platform/wayland/DesktopPortal.h"
#include "platform/wayland/TypedCharacters.h"

namespace {

// The portal takes evdev key codes.
constexpr int leftControlCode = 29;
constexpr int leftShiftCode = 42;

// These codes name key positions, so the letter a key gives depends on the keyboard layout. The
// zero is reached only by a value outside the enum.
int evdevCode(KeyEventPoster::Key key) {
    switch (key) {
    case KeyEventPoster::Key::V:
        return 47;
    case KeyEventPoster::Key::C:
        return 46;
    case KeyEventPoster::Key::Return:
        return 28;
    case KeyEventPoster::Key::Insert:
        return 110;
    }
    return 0;
}

// A bit, not a plain number: it is sent in the mask of wanted devices and tested in the mask of
// granted ones.
constexpr uint keyboardDevice = 1;
// Kept until the user revokes it, where the portal offers that (version 2).
constexpr uint persistUntilRevoked = 2;

} // namespace

PortalKeyEventPoster::PortalKeyEventPoster(UserDefaults& defaults, DesktopPortal& portal, uint version,
                                           QObject* parent)
    : QObject(parent), defaults_(defaults), portal_(portal), version_(version),
      proxy_(new PortalRemoteDesktopProxy(DesktopPortal::service, DesktopPortal::path, portal.bus(), this)) {
    // A stored token means the user has agreed before, so the session is prepared at once. Without
    // one nothing is asked until someone calls for it.
    if (version_ >= 2 && !defaults_.stringValue(restoreTokenKey).isEmpty())
        prepare();
}

PortalKeyEventPoster::~PortalKeyEventPoster() {
    // Deleting the proxy object alone would not end the session on the portal's side.
    if (session_)
        session_->Close();
}

void PortalKeyEventPoster::prepare() {
    // Only idle, refused and closed lead to a new attempt; a second call during set-up must not
    // open a second session.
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
    // Both options came with version 2 of the interface, so an older portal is sent the device
    // types alone.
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
            // A successful answer can still lack the keyboard. Granted devices 3 give 3 & 1 = 1
            // and pass; devices 2 give 2 & 1 = 0 and count as a refusal.
            if (response != DesktopPortal::success ||
                !(results.value(QStringLiteral("devices")).toUInt() & keyboardDevice))
                return fail(State::refused);
            // Each start gives a new token; the one sent is spent.
            if (const QString token = results.value(QStringLiteral("restore_token")).toString();
                !token.isEmpty())
                defaults_.setValue(restoreTokenKey, token);
            // Set before the callers are answered, because answerWaiting takes its answer from
            // state_.
            state_ = State::ready;
            answerWaiting();
        });
}

// When ready, done runs inside this call; otherwise it runs later. A caller that comes during
// set-up shares the answer of the attempt already running.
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

// Everything of the old session is cleared before the callers are answered, so a callback that
// asks again starts anew. A session the portal has closed itself is not closed a second time.
void PortalKeyEventPoster::fail(State state) {
    state_ = state;
    if (session_) {
        if (state != State::closed)
            session_->Close();
        // Deleted later because fail may be running inside this object's own Closed signal.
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

// Modifiers enclose the key: Ctrl+Shift+V goes down as 29, 42, 47 and comes up as 47, 42, 29. The
// release must be given the same modifiers as the press, or one of them stays held.
std::expected<void, KeyEventError> PortalKeyEventPoster::postKey(Key key, int modifiers, bool down) {
    if (auto ready = readiness(); !ready)
        return ready;
    QList<int> codes;
    if (modifiers & control)
        codes.append(leftControlCode);
    if (modifiers & shift)
        codes.append(leftShiftCode);
    codes.append(evdevCode(key));
    if (!down)
        std::reverse(codes.begin(), codes.end());
    for (const int code : codes)
        sendKeycode(code, down);
    return {};
}

void PortalKeyEventPoster::sendKeycode(int code, bool down) {
    proxy_->NotifyKeyboardKeycode(sessionPath_, {}, code, down ? 1u : 0u);
}

std::expected<void, KeyEventError> PortalKeyEventPoster::typeText(const QString& text) {
    if (auto ready = readiness(); !ready)
        return ready;
    // As UCS-4, a surrogate pair is one character and gets one symbol. Characters without a symbol
    // are left out and the rest is still typed, each pressed and released before the next.
    for (const char32_t character : text.toUcs4()) {
        const std::optional<uint32_t> keysym = TypedCharacters::keysym(character);
        if (!keysym)
            continue;
        for (const uint state : {1u, 0u})
            proxy_->NotifyKeyboardKeysym(sessionPath_, {}, int(*keysym), state);
    }
    return {};
}
