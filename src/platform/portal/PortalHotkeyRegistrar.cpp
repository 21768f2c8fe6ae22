/*
 * Drives one portal session at a time through asynchronous steps: create it, list what the desktop
 * already assigned, then bind the current offer, each step started by the answer to the one
 * before. Grabs and answers alike come to bindShortcuts through scheduleBind, and it decides
 * whether to wait, bind or take a new session. generation_ ties an answer to its session, so
 * dropSession can abandon requests still under way. Key signals go straight to press and release,
 * while outcome_ and waiting_ carry the desktop's verdict to the callers of requestConsent.
 */
#include "platform/portal/PortalHotkeyRegistrar.h"

#include "PortalGlobalShortcutsProxy.h"
#include "PortalSessionProxy.h"
#include "platform/CompositorBindings.h"
#include "platform/portal/DesktopPortal.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QTimer>

using Shortcuts = QList<QPair<QString, QVariantMap>>;

PortalHotkeyRegistrar::PortalHotkeyRegistrar(UserDefaults& defaults, DesktopPortal& portal, QObject* parent)
    : HotkeyRegistrar(defaults, parent), portal_(portal),
      proxy_(
          new PortalGlobalShortcutsProxy(DesktopPortal::service, DesktopPortal::path, portal.bus(), this)) {
    // BindShortcuts sends these types, and Qt D-Bus marshals a custom type only once it is
    // registered.
    qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
    qDBusRegisterMetaType<Shortcuts>();
    // Taken as messages: the proxy's typed signals did not reach their receivers (Qt 6.4).
    for (const char* member : {"Activated", "Deactivated", "ShortcutsChanged"})
        portal.bus().connect(DesktopPortal::service, DesktopPortal::path, proxy_->interface(),
                             QString::fromLatin1(member), this, SLOT(handleSignal(QDBusMessage)));
    // A portal that ends (or is replaced) takes its sessions with it, without a word.
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(DesktopPortal::service), portal.bus(),
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    // A restart arrives as two changes, old to empty and empty to new, a replacement as one with
    // both names set; either way one new session follows the loss. A portal that appears with none
    // lost before starts nothing, since the constructor has already asked.
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                if (closed_)
                    return;
                if (!oldOwner.isEmpty()) {
                    dropSession(false);
                    portalLost_ = true;
                }
                if (!newOwner.isEmpty() && std::exchange(portalLost_, false))
                    createSession();
            });
    createSession();
}

PortalHotkeyRegistrar::~PortalHotkeyRegistrar() {
    releaseAllGrabs();
    closeSession();
}

// closed_ keeps the owner watcher, sessionClosed and bindShortcuts from making another session;
// the generation raised in dropSession voids answers still on their way.
void PortalHotkeyRegistrar::closeSession() {
    closed_ = true;
    dropSession(true);
}

void PortalHotkeyRegistrar::handleSignal(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The connections cover the whole portal object, so a signal counts only when it names the
    // current session; between sessions the path is empty and nothing passes.
    if (arguments.size() < 2 || session_.path().isEmpty() ||
        qvariant_cast<QDBusObjectPath>(arguments.at(0)) != session_)
        return;
    if (message.member() == QLatin1String("ShortcutsChanged"))
        return takeTriggers(qdbus_cast<Shortcuts>(arguments.at(1)));
    // A release goes through even while suspended, so a shortcut pressed before the suspension can
    // still be let go.
    const QString id = arguments.at(1).toString();
    // The registrar presses only enabled shortcuts: one that is off was bound all the same.
    if (message.member() == QLatin1String("Deactivated"))
        release(id);
    else if (!isSuspended())
        press(id);
}

// Success means only that the key has a portal name and a bind is queued; a refusal by the desktop
// comes later, through reportRefusal.
std::expected<void, HotkeyError> PortalHotkeyRegistrar::grab(const KeyCombination& combination) {
    if (!CompositorBindings::portalTrigger(combination))
        return std::unexpected(HotkeyError(HotkeyError::Kind::unmappedKey, combination.toString()));
    scheduleBind();
    return {};
}

// Nothing is undone key by key: the session holds its shortcuts as one bind until it is dropped.
void PortalHotkeyRegistrar::ungrab(const KeyCombination&) {}

void PortalHotkeyRegistrar::createSession() {
    const quint64 generation = ++generation_;
    creatingSession_ = true;
    const QVariantMap options{{QStringLiteral("session_handle_token"), QString::fromLatin1(sessionToken)}};
    portal_.request(
        options, [this](const QVariantMap& withToken) { return proxy_->CreateSession(withToken); },
        [this, generation](uint response, const QVariantMap& results) {
            // For example, the constructor asks under generation 1 and a portal restart raises it
            // to 2 in dropSession and 3 in createSession; a late answer still holding 1 must not
            // overwrite the new session's state.
            if (generation != generation_)
                return;
            if (response != DesktopPortal::success) {
                creatingSession_ = false;
                reportRefusal(QStringLiteral("The desktop refused Corvellan a global shortcut session, so "
                                             "its shortcuts do nothing. Restart Corvellan to ask again."));
                return;
            }
            session_ = QDBusObjectPath(DesktopPortal::handleIn(results, QStringLiteral("session_handle")));
            sessionProxy_ =
                new PortalSessionProxy(DesktopPortal::service, session_.path(), portal_.bus(), this);
            connect(sessionProxy_, &PortalSessionProxy::Closed, this, &PortalHotkeyRegistrar::sessionClosed);
            listShortcuts();
        });
}

void PortalHotkeyRegistrar::renewSession() {
    dropSession(true);
    createSession();
}

// Resets what belongs to one session. triggers_ and waiting_ outlive it, so the last known keys
// stay readable and the next session's answer reaches callers still waiting. A refused outcome
// also stays, which is how requestConsent knows it must ask again.
void PortalHotkeyRegistrar::dropSession(bool close) {
    ++generation_;
    if (sessionProxy_) {
        if (close)
            (void)sessionProxy_->Close();
        // Deleted later because sessionClosed gets here from this proxy's own Closed signal.
        sessionProxy_->deleteLater();
        sessionProxy_ = nullptr;
    }
    session_ = {};
    creatingSession_ = false;
    bindInFlight_ = false;
    sessionBound_ = false;
    offered_.clear();
    if (outcome_ == Outcome::bound)
        outcome_ = Outcome::pending;
}

// The desktop ended the session (the user withdrew the shortcuts, the desktop restarted its part): the
// keys would stay dead, so a new one is made and bound.
void PortalHotkeyRegistrar::sessionClosed() {
    if (closed_)
        return;
    dropSession(false);
    createSession();
}

// What the desktop assigned at an earlier start shows at once, even where binding again asks the user.
void PortalHotkeyRegistrar::listShortcuts() {
    const quint64 generation = generation_;
    portal_.request(
        {}, [this](const QVariantMap& options) { return proxy_->ListShortcuts(session_, options); },
        [this, generation](uint response, const QVariantMap& results) {
            if (generation != generation_)
                return;
            // A failed listing leaves the triggers as they were and does not stop the bind.
            if (response == DesktopPortal::success)
                takeTriggers(qdbus_cast<Shortcuts>(results.value(QStringLiteral("shortcuts"))));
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

// Every described shortcut, and any other enabled one, with the key it would be offered now.
PortalHotkeyRegistrar::Offer PortalHotkeyRegistrar::currentOffer() const {
    // A described shortcut whose key the portal cannot name is still offered, with an empty
    // trigger, although grab refuses that key. Ctrl+Alt+F9 becomes "CTRL+ALT+F9".
    Offer offer;
    const auto add = [&](const QString& name, const std::optional<KeyCombination>& combination) {
        const auto trigger = combination ? CompositorBindings::portalTrigger(*combination) : std::nullopt;
        offer.insert(name, trigger.value_or(QString()));
    };
    for (const QString& name : describedNames())
        add(name, offeredShortcut(name));
    for (auto it = boundShortcuts().cbegin(); it != boundShortcuts().cend(); ++it) {
        if (!offer.contains(it.key()))
            add(it.key(), it.value());
    }
    return offer;
}

void PortalHotkeyRegistrar::bindShortcuts() {
    // Returning loses nothing while shortcuts are being listed or a bind is out, since either
    // answer schedules another pass. After a refused creation there is no session until
    // requestConsent or a restarted portal brings one.
    if (closed_ || creatingSession_ || session_.path().isEmpty() || bindInFlight_)
        return;
    const Offer wanted = currentOffer();
    if (sessionBound_) {
        // A session takes one bind: a changed key is offered in a new one.
        if (wanted != offered_)
            renewSession();
        return;
    }
    if (wanted.isEmpty()) {
        // Nothing to offer counts as consent, so callers are not left waiting; the session's bind
        // stays unspent for the first shortcut that comes.
        if (!waiting_.isEmpty())
            answerWaiting(std::nullopt);
        return;
    }
    sessionBound_ = true;
    offered_ = wanted;
    Shortcuts shortcuts;
    // QHash has no fixed order; sorting gives the desktop the same order each time.
    QStringList names = wanted.keys();
    names.sort();
    for (const QString& name : names) {
        QVariantMap properties{{QStringLiteral("description"), description(name)}};
        if (const QString trigger = wanted.value(name); !trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), trigger);
        shortcuts.append({name, properties});
    }
    bindInFlight_ = true;
    const quint64 generation = generation_;
    portal_.request(
        {},
        [this, shortcuts](const QVariantMap& options) {
            return proxy_->BindShortcuts(session_, shortcuts, QString(), options);
        },
        [this, generation](uint response, const QVariantMap& results) {
            if (generation != generation_)
                return;
            bindInFlight_ = false;
            // After a refusal the pass scheduled below finds sessionBound_ true and the same
            // offer, so it does nothing and the user is not asked in a loop.
            if (response != DesktopPortal::success) {
                reportRefusal(QStringLiteral("The desktop did not bind Corvellan's shortcuts. Change the "
                                             "shortcut to ask again, or assign it in the desktop's "
                                             "keyboard settings."));
            } else {
                // Triggers come first: a caller answered below can already read its key from
                // desktopTrigger.
                takeTriggers(qdbus_cast<Shortcuts>(results.value(QStringLiteral("shortcuts"))));
                answerWaiting(std::nullopt);
            }
            // A key changed while the desktop was asking goes to a new session.
            scheduleBind();
        });
}

// Names absent from the list keep their last trigger. The new one is stored before the signal, so
// a receiver that asks desktopTrigger gets it; an empty trigger for an unknown name signals
// nothing.
void PortalHotkeyRegistrar::takeTriggers(const Shortcuts& shortcuts) {
    for (const auto& [name, properties] : shortcuts) {
        const QString trigger = properties.value(QStringLiteral("trigger_description")).toString();
        if (triggers_.value(name) == trigger)
            continue;
        triggers_.insert(name, trigger);
        Q_EMIT desktopTriggerChanged(name);
    }
}

// Bound answers at once, pending only joins the queue, and refused asks the desktop again. Setting
// pending before the renewal lets further callers join that same request.
void PortalHotkeyRegistrar::requestConsent(std::function<void(std::optional<QString>)> done) {
    if (outcome_ == Outcome::bound)
        return done(std::nullopt);
    waiting_.append(std::move(done));
    if (closed_ || outcome_ == Outcome::pending)
        return;
    outcome_ = Outcome::pending;
    if (creatingSession_)
        return;
    // The refused session's one bind is spent.
    renewSession();
}

// The outcome is set and the queue emptied before the calls, because a callback may call
// requestConsent again: it then appends to a fresh list, not the one being walked.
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
