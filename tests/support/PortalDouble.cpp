/*
 * Plays the desktop's side of the portal on a private bus and keeps what a test wants to check.
 * Calls that return a request path go through answer(), which records them, picks a response code
 * and sends Response from the portal's event loop. Sessions made by CreateSession gate binding and
 * key input, and receive the signals a test triggers. Keys sent by code or by symbol meet in
 * seatKey(), which turns them into readable text. One mutex that is not recursive guards the
 * records, so a method must let it go before calling another that locks.
 */
#include "support/PortalDouble.h"

#include "PortalDoubleGlobalShortcutsAdaptor.h"
#include "PortalDoubleRemoteDesktopAdaptor.h"
#include "PortalDoubleRequestAdaptor.h"
#include "PortalDoubleSessionAdaptor.h"

#include <QDBusMetaType>
#include <QTimer>

// Qt keeps a named connection open until it is disconnected by that name, so each name given out
// is dropped here, while the daemon still runs.
PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : names_)
        QDBusConnection::disconnectFromBus(name);
    daemon_.stop();
}

bool PrivateSessionBus::start() {
    // With --nofork the daemon stays the process started here, so stopping that process ends the
    // bus. It prints its address on descriptor 1, its standard output, where the next step reads
    // it.
    if (!daemon_.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}))
        return false;
    const auto line = daemon_.waitForLine(QStringLiteral("unix:"));
    if (!line)
        return false;
    // connect() passes this address to Qt, so start() has to succeed before the first connect().
    address_ = line->trimmed();
    return true;
}

QDBusConnection PrivateSessionBus::connect(const QString& name) {
    names_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

bool PortalOnPrivateBus::start() {
    if (!bus.start())
        return false;
    // The portal owns its name before the program's connection exists, so the program finds it
    // from its first call. The two connection names must differ, since Qt returns the existing
    // connection for a name already in use.
    portal = PortalDouble::serve(bus.connect(QStringLiteral("portal")));
    if (!portal)
        return false;
    program = std::make_unique<DesktopPortal>(bus.connect(QStringLiteral("program")),
                                              QString::fromLatin1(applicationId));
    return true;
}

PortalDouble::PortalDouble(QDBusConnection bus) : bus_(std::move(bus)) {
    // QtDBus can only marshal these types once they are registered, so this comes before the
    // object is put on the bus.
    qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
    qDBusRegisterMetaType<Shortcuts>();
    // The adaptors are children of this object: QtDBus finds them there when the object is
    // registered, they follow it to its thread, and they are deleted with it.
    new GlobalShortcutsAdaptor(this);
    new RemoteDesktopAdaptor(this);
    new PortalRegistryAdaptor(this);
}

std::unique_ptr<PortalDouble, PortalDoubleStop> PortalDouble::serve(QDBusConnection bus) {
    std::unique_ptr<PortalDouble, PortalDoubleStop> portal(new PortalDouble(std::move(bus)));
    portal->thread_ = new QThread;
    // The move comes before registerObject, so that calls from the bus run on the portal's thread.
    // The thread must also be running before a failure return below, because the deleter then
    // waits for that thread to delete the portal.
    portal->moveToThread(portal->thread_);
    portal->thread_->start();
    if (!portal->bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get()) ||
        !portal->bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return nullptr;
    return portal;
}

// The portal's objects are deleted on its thread, which then ends.
void PortalDoubleStop::operator()(PortalDouble* portal) const {
    // Read first, since the portal is gone by the time the thread is ended. The blocking call
    // below would deadlock if this ran on the portal's own thread.
    QThread* thread = portal->thread_;
    portal->bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    portal->bus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    QMetaObject::invokeMethod(
        portal, [portal] { delete portal; }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete thread;
}

PortalDouble::~PortalDouble() = default;

// A method without an entry gets response 0, which counts as granted. A code set here holds for
// later calls of that method until it is replaced or cleared.
void PortalDouble::setResponse(const QString& method, uint response) {
    const QMutexLocker lock(&mutex_);
    if (method.isEmpty())
        responses_.clear();
    else
        responses_.insert(method, response);
}

void PortalDouble::setRestoreToken(const QString& token) {
    const QMutexLocker lock(&mutex_);
    restoreToken_ = token;
}

QList<PortalDouble::Call> PortalDouble::callsOf(const QString& method) const {
    const QMutexLocker lock(&mutex_);
    QList<Call> found;
    for (const Call& call : calls_) {
        if (call.method == method)
            found.append(call);
    }
    return found;
}

QList<PortalDouble::Keycode> PortalDouble::keycodes() const {
    const QMutexLocker lock(&mutex_);
    return keycodes_;
}

QList<PortalDouble::Keycode> PortalDouble::keysyms() const {
    const QMutexLocker lock(&mutex_);
    return keysyms_;
}

// Only the records of typing go. Keys still down stay in pressed_, so a modifier held before this
// call still shows in what is received after it.
void PortalDouble::clearKeycodes() {
    const QMutexLocker lock(&mutex_);
    keycodes_.clear();
    keysyms_.clear();
    received_.clear();
}

PortalDouble::Shortcuts PortalDouble::boundShortcuts() const {
    const QMutexLocker lock(&mutex_);
    return boundShortcuts_;
}

// /org/freedesktop/portal/desktop/<kind>/<sender>/<token>, as the portal makes its objects' paths.
QString PortalDouble::objectPath(const QString& kind, const QVariantMap& options, const QString& tokenKey) {
    // The counter moves on at every call, even when the options hold a token, because the default
    // is built before the lookup. Its numbers are unique but may have gaps.
    static int untokened = 0;
    // Works only while a D-Bus call is being handled, as the sender comes from its message. Sender
    // ":1.7" loses its colon and becomes "1_7", so a request with token "abc" gets the path
    // /org/freedesktop/portal/desktop/request/1_7/abc.
    QString sender = message().service().mid(1);
    sender.replace('.', '_');
    const QString token = options.value(tokenKey, QStringLiteral("t%1").arg(++untokened)).toString();
    return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3").arg(kind, sender, token);
}

QDBusObjectPath PortalDouble::answer(const QString& method, const QVariantMap& options, QVariantMap results,
                                     const QString& session, std::optional<uint> refusal) {
    uint response = 0;
    {
        const QMutexLocker lock(&mutex_);
        calls_.append({method, options, session});
        // A refusal decided by the caller wins over the code the test set. The call is recorded
        // either way, so refused calls show in callsOf() too.
        response = refusal.value_or(responses_.value(method, 0));
    }
    const QString path = objectPath(QStringLiteral("request"), options, QStringLiteral("handle_token"));
    // A child of the portal, so it lives until the portal is deleted.
    auto* request = new PortalRequestObject(this);
    auto* adaptor = new RequestAdaptor(request);
    bus_.registerObject(path, request);
    if (response != 0)
        results.clear();
    // The object stays registered: its signal leaves through the bus's own thread a moment later.
    QTimer::singleShot(0, request,
                       [adaptor, response, results] { Q_EMIT adaptor->Response(response, results); });
    return QDBusObjectPath(path);
}

QDBusObjectPath PortalDouble::CreateSession(const QVariantMap& options) {
    const QString path =
        objectPath(QStringLiteral("session"), options, QStringLiteral("session_handle_token"));
    // Decided before answer() runs, because a refused call must leave no session behind. On
    // refusal answer() also empties the results, so the session handle below does not reach the
    // client.
    bool granted = false;
    {
        const QMutexLocker lock(&mutex_);
        granted = responses_.value(QStringLiteral("CreateSession"), 0) == 0;
    }
    if (granted) {
        auto* session = new PortalSessionObject(this);
        new SessionAdaptor(session);
        // A token makes the same path each time: the serial tells the sessions apart.
        session->name = QStringLiteral("%1#%2").arg(path).arg(++sessionsMade_);
        // The client's Close ends it at once: the same token may make a new session right after.
        session->onClose = [this, session, path] {
            bus_.unregisterObject(path);
            const QMutexLocker lock(&mutex_);
            sessions_.remove(path);
            // Close() of this very object is still running further up the stack, so the deletion
            // waits for the event loop.
            session->deleteLater();
        };
        // A session the desktop closed stays registered (its signal leaves later): the new one replaces it.
        bus_.unregisterObject(path);
        bus_.registerObject(path, session);
        const QMutexLocker lock(&mutex_);
        sessions_.insert(path, session);
    }
    return answer(QStringLiteral("CreateSession"), options, {{QStringLiteral("session_handle"), path}});
}

QDBusObjectPath PortalDouble::BindShortcuts(const QDBusObjectPath& session, const Shortcuts& shortcuts,
                                            const QString&, const QVariantMap& options) {
    std::optional<uint> refusal;
    QString sessionName = session.path();
    {
        const QMutexLocker lock(&mutex_);
        // The cast holds because CreateSession is the one place that fills sessions_, with objects
        // of this type.
        auto* open = static_cast<PortalSessionObject*>(sessions_.value(session.path()));
        if (open)
            sessionName = open->name;
        // The first bind sees 0 and passes, leaving 1; the second sees 1 and is refused. An
        // unknown or closed session is refused too, and is then recorded under its bare path,
        // without a serial.
        if (!open || open->binds++ > 0) {
            refusal = uint(DesktopPortal::failed);
        } else {
            boundShortcuts_ = shortcuts;
            // Only ids without a trigger get the default one, so a trigger from assignTrigger() or
            // an earlier bind survives.
            for (const auto& [id, properties] : shortcuts) {
                if (!assignedTriggers_.contains(id))
                    assignedTriggers_.insert(id, QString::fromLatin1(triggerDescription));
            }
        }
    }
    // The lock above has to be released by now: assignedShortcuts() and answer() each take it. The
    // reply lists every assigned shortcut, not just those in this call.
    return answer(QStringLiteral("BindShortcuts"), options,
                  {{QStringLiteral("shortcuts"), QVariant::fromValue(assignedShortcuts())}}, sessionName,
                  refusal);
}

// Counts refused binds as well, since answer() records them: a session that tried twice shows 2.
QHash<QString, int> PortalDouble::bindsPerSession() const {
    QHash<QString, int> binds;
    for (const Call& call : callsOf(QStringLiteral("BindShortcuts")))
        ++binds[call.session];
    return binds;
}

// Gives bare paths, without the "#<serial>" that bindsPerSession() has in its keys.
QStringList PortalDouble::openSessions() const {
    const QMutexLocker lock(&mutex_);
    return sessions_.keys();
}

QDBusObjectPath PortalDouble::ListShortcuts(const QDBusObjectPath&, const QVariantMap& options) {
    return answer(QStringLiteral("ListShortcuts"), options,
                  {{QStringLiteral("shortcuts"), QVariant::fromValue(assignedShortcuts())}});
}

PortalDouble::Shortcuts PortalDouble::assignedShortcuts() const {
    const QMutexLocker lock(&mutex_);
    QStringList ids = assignedTriggers_.keys();
    // A hash has no fixed order; sorting the ids gives replies and signals the same order each
    // time.
    ids.sort();
    Shortcuts shortcuts;
    for (const QString& id : ids)
        shortcuts.append({id, {{QStringLiteral("trigger_description"), assignedTriggers_.value(id)}}});
    return shortcuts;
}

void PortalDouble::assignTrigger(const QString& id, const QString& trigger) {
    {
        const QMutexLocker lock(&mutex_);
        assignedTriggers_.insert(id, trigger);
    }
    // From the test's thread this is queued, so assignTrigger() may return before the signals go
    // out. With no session open nothing is sent, and the trigger waits for a later bind or list.
    QMetaObject::invokeMethod(this, [this] {
        // Read without the lock, as sessions_ changes on this thread alone; assignedShortcuts()
        // takes the lock itself.
        for (const QString& session : sessions_.keys())
            Q_EMIT ShortcutsChanged(QDBusObjectPath(session), assignedShortcuts());
    });
}

QStringList PortalDouble::registeredApplications() const {
    const QMutexLocker lock(&mutex_);
    return registered_;
}

void PortalDouble::Register(const QString& applicationId, const QVariantMap&) {
    const QMutexLocker lock(&mutex_);
    // Refused after any call recorded by answer() or an earlier registration. The check covers the
    // whole portal, not each connection.
    if (!calls_.isEmpty() || !registered_.isEmpty()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Connection already associated"));
        return;
    }
    registered_.append(applicationId);
}

QDBusObjectPath PortalDouble::SelectDevices(const QDBusObjectPath&, const QVariantMap& options) {
    return answer(QStringLiteral("SelectDevices"), options, {});
}

QDBusObjectPath PortalDouble::Start(const QDBusObjectPath&, const QString&, const QVariantMap& options) {
    QVariantMap results{{QStringLiteral("devices"), 1u}};
    // The lock lives only as long as this if statement, so answer() can take it again below.
    if (const QMutexLocker lock(&mutex_); !restoreToken_.isEmpty())
        results.insert(QStringLiteral("restore_token"), restoreToken_);
    return answer(QStringLiteral("Start"), options, results);
}

namespace {

// The modifier keys: evdev code, key symbol and the modifier's name.
struct ModifierKey {
    int code;
    uint32_t keysym;
    const char* modifier;
};
// Each name has two codes, such as 29 and 97 for Control, so seatKey() must take care to list a
// name once. The order here is the order of modifiers in the received text.
constexpr ModifierKey modifierKeys[] = {
    {125, 0xffeb, "Super"}, {126, 0xffec, "Super"}, {29, 0xffe3, "Control"}, {97, 0xffe4, "Control"},
    {56, 0xffe9, "Alt"},    {100, 0xffea, "Alt"},   {42, 0xffe1, "Shift"},   {54, 0xffe2, "Shift"},
};

// The keys the tests type, by evdev code: what the US layout and Dvorak make of them.
struct LayoutKey {
    int code;
    char us;
    char dvorak;
};
constexpr LayoutKey layoutKeys[] = {
    {23, 'i', 'c'}, {37, 'k', 't'}, {46, 'c', 'j'}, {47, 'v', 'k'}, {52, '.', 'v'},
};
constexpr int returnCode = 28;
constexpr int insertCode = 110;
constexpr uint32_t returnKeysym = 0xff0d;
constexpr uint32_t insertKeysym = 0xff63;
constexpr uint32_t tabKeysym = 0xff09;

QString keysymName(uint32_t keysym) {
    if (keysym == returnKeysym)
        return QStringLiteral("Return");
    if (keysym == insertKeysym)
        return QStringLiteral("Insert");
    if (keysym == tabKeysym)
        return QStringLiteral("Tab");
    // Printable ASCII symbols equal their characters. Others are written as code points:
    // 0x010020ac loses the 0x01000000 that marks a Unicode symbol and gives "U+20AC", and 0xe9 is
    // padded to "U+00E9".
    if (keysym >= 0x20 && keysym < 0x7f)
        return QString(QChar(char16_t(keysym)));
    const uint32_t character = keysym >= 0x01000000 ? keysym - 0x01000000 : keysym;
    return QStringLiteral("U+") + QString::number(character, 16).toUpper().rightJustified(4, u'0');
}

} // namespace

void PortalDouble::setLayout(Layout layout) {
    const QMutexLocker lock(&mutex_);
    layout_ = layout;
}

// Adds to the keys already down without recording anything as received. A key held here goes up
// only when a release with the same code arrives.
void PortalDouble::holdKeys(const QList<int>& codes) {
    const QMutexLocker lock(&mutex_);
    for (const int code : codes)
        pressed_.insert(code);
}

QStringList PortalDouble::received() const {
    const QMutexLocker lock(&mutex_);
    return received_;
}

// With Control (29) down, a press of 47 under the US layout is recorded as "Control+v". One set
// serves all keyboards, so a single release lifts a key however many hold it.
void PortalDouble::seatKey(int code, uint32_t keysym, bool down) {
    if (!down) {
        pressed_.remove(code);
        return;
    }
    pressed_.insert(code);
    QStringList held;
    for (const ModifierKey& modifier : modifierKeys) {
        // A modifier's own press is not text. It was added to pressed_ above, so it counts for the
        // keys that follow.
        if (modifier.code == code)
            return;
        const QString name = QString::fromLatin1(modifier.modifier);
        if (pressed_.contains(modifier.code) && !held.contains(name))
            held.append(name);
    }
    received_.append((held << keysymName(keysym)).join('+'));
}

void PortalDouble::NotifyKeyboardKeycode(const QDBusObjectPath& session, const QVariantMap&, int keycode,
                                         uint state) {
    const QMutexLocker lock(&mutex_);
    // Keys for a session that is not open leave no trace, not even in keycodes().
    if (!sessions_.contains(session.path()))
        return;
    keycodes_.append({keycode, state});
    // A code found in none of the tables keeps 0 and is received as "U+0000", so a new key used by
    // a test needs an entry.
    uint32_t keysym = 0;
    for (const ModifierKey& modifier : modifierKeys) {
        if (modifier.code == keycode)
            keysym = modifier.keysym;
    }
    for (const LayoutKey& key : layoutKeys) {
        if (key.code == keycode)
            keysym = uint32_t(layout_ == Layout::us ? key.us : key.dvorak);
    }
    if (keycode == returnCode)
        keysym = returnKeysym;
    if (keycode == insertCode)
        keysym = insertKeysym;
    seatKey(keycode, keysym, state != 0);
}

// The desktop finds a key that types the symbol in its layout (modifiers at their usual keys).
void PortalDouble::NotifyKeyboardKeysym(const QDBusObjectPath& session, const QVariantMap&, int keysym,
                                        uint state) {
    const QMutexLocker lock(&mutex_);
    if (!sessions_.contains(session.path()))
        return;
    keysyms_.append({keysym, state});
    // Codes past the keyboard's stand for the symbols no key of the layout types.
    int code = 1000 + keysym;
    // A modifier symbol must get its real code, or seatKey() would record it as text: 0xffe3
    // becomes 29.
    for (const ModifierKey& modifier : modifierKeys) {
        if (modifier.keysym == uint32_t(keysym))
            code = modifier.code;
    }
    // The layout decides which key goes down: 'v' is code 47 in the US layout and 52 in Dvorak.
    // The received text still comes from the symbol, so it is the same in both.
    for (const LayoutKey& key : layoutKeys) {
        if (uint32_t(layout_ == Layout::us ? key.us : key.dvorak) == uint32_t(keysym))
            code = key.code;
    }
    seatKey(code, uint32_t(keysym), state != 0);
}

void PortalDouble::activate(const QString& id, quint64 timestamp) {
    QMetaObject::invokeMethod(this, [this, id, timestamp] { signalAll(true, id, timestamp); });
}

void PortalDouble::deactivate(const QString& id, quint64 timestamp) {
    QMetaObject::invokeMethod(this, [this, id, timestamp] { signalAll(false, id, timestamp); });
}

// Runs on the portal's thread, where sessions_ can be read without the lock. With no session open
// nothing is sent.
void PortalDouble::signalAll(bool activated, const QString& id, quint64 timestamp) {
    for (const QString& session : sessions_.keys()) {
        if (activated)
            Q_EMIT Activated(QDBusObjectPath(session), id, timestamp, {});
        else
            Q_EMIT Deactivated(QDBusObjectPath(session), id, timestamp, {});
    }
}

void PortalDouble::closeSessions() {
    QMetaObject::invokeMethod(this, [this] {
        const QMutexLocker lock(&mutex_);
        for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
            auto* session = static_cast<PortalSessionObject*>(it.value());
            Q_EMIT session->Closed({});
        }
        // From here binds on these sessions are refused and their keys ignored. The objects
        // themselves remain, as children of the portal.
        sessions_.clear();
    });
}
