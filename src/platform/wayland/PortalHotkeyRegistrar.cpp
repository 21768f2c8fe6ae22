/*
 * Offers the program's shortcuts to the desktop in one portal session and turns the desktop's
 * signals into presses and releases. The constructor subscribes to the signals and asks for the
 * session; the shortcuts the session already has are listed next, and only then are new ones
 * bound. Each step is asked from the callback of the one before, so session_, creatingSession_ and
 * bindInFlight_ show how far the chain has come. Grabs funnel into scheduleBind, and a bind that
 * comes too early does nothing. Callers of requestConsent wait in waiting_ until a bind or a
 * refusal answers them all together.
 */
#include "platform/wayland/PortalHotkeyRegistrar.h"

#include "PortalGlobalShortcutsProxy.h"
#include "platform/wayland/CompositorBindings.h"
#include "platform/wayland/DesktopPortal.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>

using Shortcuts = QList<QPair<QString, QVariantMap>>;

PortalHotkeyRegistrar::PortalHotkeyRegistrar(UserDefaults& defaults, DesktopPortal& portal, QObject* parent)
    : HotkeyRegistrar(defaults, parent), portal_(portal),
      proxy_(
          new PortalGlobalShortcutsProxy(DesktopPortal::service, DesktopPortal::path, portal.bus(), this)) {
    // Qt D-Bus can marshal a list of these pairs as an argument only once its types are
    // registered.
    qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
    qDBusRegisterMetaType<Shortcuts>();
    // Taken as messages: the proxy's typed signals did not reach their receivers (Qt 6.4).
    for (const char* member : {"Activated", "Deactivated", "ShortcutsChanged"})
        portal.bus().connect(DesktopPortal::service, DesktopPortal::path, proxy_->interface(),
                             QString::fromLatin1(member), this, SLOT(handleSignal(QDBusMessage)));
    createSession();
}

// Done here because virtual calls no longer reach this class's ungrab once its destructor has
// ended.
PortalHotkeyRegistrar::~PortalHotkeyRegistrar() {
    releaseAllGrabs();
}

void PortalHotkeyRegistrar::handleSignal(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || qvariant_cast<QDBusObjectPath>(arguments.at(0)) != session_)
        return;
    if (message.member() == QLatin1String("ShortcutsChanged"))
        return takeTriggers(qdbus_cast<Shortcuts>(arguments.at(1)));
    const QString id = arguments.at(1).toString();
    // A release goes through even while suspended, unlike a press, so a key that was down when the
    // suspension began can still come up.
    if (message.member() == QLatin1String("Deactivated"))
        release(id);
    else if (!isSuspended())
        press(id);
}

// Success means only that the key can be written as a portal trigger. Whether the desktop grants
// it is learned later, from the bind that reads boundShortcuts() once the event loop runs.
std::expected<void, HotkeyError> PortalHotkeyRegistrar::grab(const KeyCombination& combination) {
    if (!CompositorBindings::portalTrigger(combination))
        return std::unexpected(HotkeyError(HotkeyError::Kind::unmappedKey, combination.toString()));
    scheduleBind();
    return {};
}

void PortalHotkeyRegistrar::ungrab(const KeyCombination&) {}

void PortalHotkeyRegistrar::createSession() {
    // A bind that fires while this is set returns without asking; the scheduleBind at the end of
    // listShortcuts makes up for it.
    creatingSession_ = true;
    const QVariantMap options{{QStringLiteral("session_handle_token"), QString::fromLatin1(sessionToken)}};
    portal_.request(
        options, [this](const QVariantMap& withToken) { return proxy_->CreateSession(withToken); },
        [this](uint response, const QVariantMap& results) {
            if (response != DesktopPortal::success) {
                // Cleared before the refusal is reported: a waiting caller that asks again from
                // its callback then finds no attempt under way, and requestConsent starts a new
                // session.
                creatingSession_ = false;
                reportRefusal(QStringLiteral("The desktop refused Corvellan a global shortcut session, so "
                                             "its shortcuts do nothing. Restart Corvellan to ask again."));
                return;
            }
            session_ = QDBusObjectPath(DesktopPortal::handleIn(results, QStringLiteral("session_handle")));
            listShortcuts();
        });
}

// What the desktop assigned at an earlier start shows at once, even where binding again asks the user.
void PortalHotkeyRegistrar::listShortcuts() {
    portal_.request(
        {}, [this](const QVariantMap& options) { return proxy_->ListShortcuts(session_, options); },
        [this](uint response, const QVariantMap& results) {
            if (response == DesktopPortal::success)
                takeTriggers(qdbus_cast<Shortcuts>(results.value(QStringLiteral("shortcuts"))));
            // A failed listing is no obstacle: the triggers stay unknown and binding goes ahead.
            creatingSession_ = false;
            scheduleBind();
        });
}

// The grabs of one change (all shortcuts at start, a new key) come one by one: the desktop is asked once.
void PortalHotkeyRegistrar::scheduleBind() {
    if (bindScheduled_)
        return;
    bindScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        bindScheduled_ = false;
        bindShortcuts();
    });
}

void PortalHotkeyRegistrar::bindShortcuts() {
    if (creatingSession_ || session_.path().isEmpty())
        return;
    // Earlier offers are kept and current keys overwrite them by name. With A offered and only B
    // bound now, wanted holds both and is sent; when B is then disabled, wanted still equals
    // offered_ and nothing is asked.
    QHash<QString, KeyCombination> wanted = offered_;
    for (auto it = boundShortcuts().cbegin(); it != boundShortcuts().cend(); ++it)
        wanted.insert(it.key(), it.value());
    // Waiting callers are answered here only when no bind is in flight, since its callback answers
    // them itself. With no shortcuts at all both maps are empty, and consent is given without
    // asking the desktop.
    if (wanted == offered_) {
        // Nothing new to ask: what was bound stays bound.
        if (!bindInFlight_ && outcome_ == Outcome::pending && !waiting_.isEmpty())
            answerWaiting(std::nullopt);
        return;
    }
    // Recorded before the answer comes, so a further bind scheduled meanwhile does not repeat the
    // same request.
    offered_ = wanted;
    Shortcuts shortcuts;
    QStringList names = wanted.keys();
    names.sort();
    for (const QString& name : names) {
        QVariantMap properties{{QStringLiteral("description"), description(name)}};
        if (const auto trigger = CompositorBindings::portalTrigger(wanted.value(name)))
            properties.insert(QStringLiteral("preferred_trigger"), *trigger);
        shortcuts.append({name, properties});
    }
    bindInFlight_ = true;
    portal_.request(
        {},
        [this, shortcuts](const QVariantMap& options) {
            return proxy_->BindShortcuts(session_, shortcuts, QString(), options);
        },
        [this](uint response, const QVariantMap& results) {
            bindInFlight_ = false;
            if (response != DesktopPortal::success) {
                // Offered again at the next change of a shortcut.
                offered_.clear();
                reportRefusal(QStringLiteral("The desktop did not bind Corvellan's shortcuts. Change the "
                                             "shortcut to ask again, or assign it in the desktop's "
                                             "keyboard settings."));
                return;
            }
            takeTriggers(qdbus_cast<Shortcuts>(results.value(QStringLiteral("shortcuts"))));
            answerWaiting(std::nullopt);
        });
}

// Names missing from the list keep their last trigger. An unknown name reads as empty, so a
// shortcut that arrives without a description is neither stored nor announced.
void PortalHotkeyRegistrar::takeTriggers(const Shortcuts& shortcuts) {
    for (const auto& [name, properties] : shortcuts) {
        const QString trigger = properties.value(QStringLiteral("trigger_description")).toString();
        if (triggers_.value(name) == trigger)
            continue;
        triggers_.insert(name, trigger);
        Q_EMIT desktopTriggerChanged(name);
    }
}

// The outcome starts as pending because the constructor has already begun a session, so an early
// caller only joins the queue. After a refusal a call starts a new attempt: a session if there is
// none, otherwise another bind.
void PortalHotkeyRegistrar::requestConsent(std::function<void(std::optional<QString>)> done) {
    if (outcome_ == Outcome::bound)
        return done(std::nullopt);
    waiting_.append(std::move(done));
    if (outcome_ == Outcome::pending)
        return;
    outcome_ = Outcome::pending;
    if (session_.path().isEmpty() && !creatingSession_)
        createSession();
    else
        scheduleBind();
}

// The outcome is set and the list emptied before the callbacks run, so one that calls
// requestConsent again sees the new answer and adds to a fresh list.
void PortalHotkeyRegistrar::answerWaiting(const std::optional<QString>& refusal) {
    outcome_ = refusal ? Outcome::refused : Outcome::bound;
    for (const auto& done : std::exchange(waiting_, {}))
        done(refusal);
}

// Told once, under the first name: the refusal is the whole session's.
void PortalHotkeyRegistrar::reportRefusal(const QString& description) {
    answerWaiting(description);
    QStringList names = boundShortcuts().keys();
    names.sort();
    if (!names.isEmpty())
        Q_EMIT registrationFailed(names.constFirst(), description);
}
