#include "platform/wayland/PortalKeyEventPoster.h"

#include "PortalRemoteDesktopProxy.h"
#include "PortalSessionProxy.h"
#include "platform/UserDefaults.h"
#include "platform/wayland/DesktopPortal.h"

namespace {

// The portal takes evdev key codes.
constexpr int leftControlCode = 29;
constexpr int leftShiftCode = 42;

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
        });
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
}

std::expected<void, KeyEventError> PortalKeyEventPoster::postKey(Key key, int modifiers, bool down) {
    switch (state_) {
    case State::ready:
        break;
    case State::idle:
    case State::starting:
        return std::unexpected(KeyEventError(KeyEventError::Kind::awaitingConsent));
    case State::refused:
        return std::unexpected(KeyEventError(KeyEventError::Kind::refused));
    case State::closed:
        return std::unexpected(KeyEventError(KeyEventError::Kind::sessionClosed));
    }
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
