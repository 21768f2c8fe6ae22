/*
 * Grabs key combinations on the root window and turns their X events into handleKeyDown() and
 * handleKeyUp() calls. grab() lists each server grab in grabs_, where nativeEventFilter() looks up
 * presses; a held key then moves into pressed_, and its release is found there by keycode alone.
 * If the server lacks detectable auto-repeat, pendingRelease_ holds each release back until the
 * event loop comes round, so that a repeated press can cancel it.
 */
#include "platform/x11/X11HotkeyRegistrar.h"

#include "platform/UserDefaults.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11KeyMapping.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QTimer>

#include <X11/XKBlib.h>

#include <algorithm>
#include <cstdlib>

X11HotkeyRegistrar::X11HotkeyRegistrar(UserDefaults& defaults, QObject* parent)
    : HotkeyRegistrar(defaults, parent), connection_(X11Connection::connection()),
      root_(X11Connection::rootWindow()) {
    if (!connection_)
        return;
    if (Display* display = X11Connection::display()) {
        Bool supported = False;
        // If the server does not support this, supported stays false and releases take the delayed
        // path in nativeEventFilter().
        XkbSetDetectableAutoRepeat(display, True, &supported);
        detectableAutoRepeat_ = supported;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotkeyRegistrar::~X11HotkeyRegistrar() {
    // Without the application its X connection is closed, and the server has dropped the grabs with it.
    if (!qGuiApp)
        return;
    // This has to happen here, because in the base destructor a virtual call to ungrab() would no
    // longer reach this class.
    releaseAllGrabs();
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

// A passive grab matches the exact modifier state, so a lit lock key would otherwise disable the
// shortcut. With Num Lock on 0x10, Control (0x04) is grabbed as 0x04, 0x06, 0x14 and 0x16.
QList<uint16_t> X11HotkeyRegistrar::lockVariants() const {
    const uint16_t numLock = X11KeyMapping::numLockMask(connection_);
    return {0, XCB_MOD_MASK_LOCK, numLock, static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
}

// All or nothing: the combination is grabbed on every keycode that carries the key and in each
// lock variant, so two keycodes need eight grabs. A single refusal undoes the ones made before it.
std::expected<void, HotkeyError> X11HotkeyRegistrar::grab(const KeyCombination& combination) {
    const QString text = combination.toString();
    if (!connection_)
        return std::unexpected(HotkeyError(HotkeyError::Kind::unavailable, text));
    const auto keysym = X11KeyMapping::keysymForKey(combination.key);
    const QList<xcb_keycode_t> keycodes =
        keysym ? X11KeyMapping::keycodesFor(connection_, *keysym) : QList<xcb_keycode_t>();
    if (keycodes.isEmpty())
        return std::unexpected(HotkeyError(HotkeyError::Kind::unmappedKey, text));

    const uint16_t base = X11KeyMapping::modifierMask(combination.modifiers);
    QList<Grab> made;
    bool refused = false;
    for (xcb_keycode_t keycode : keycodes) {
        for (uint16_t variant : lockVariants()) {
            const uint16_t modifiers = base | variant;
            // The checked form waits for the server's answer to each grab, so a refusal is known
            // before the next one is tried.
            xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // Another client holding the same combination makes the server answer BadAccess.
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                std::free(error);
                refused = true;
                break;
            }
            made.append(Grab{combination, keycode, modifiers});
        }
        if (refused)
            break;
    }
    if (refused) {
        for (const Grab& g : made)
            ungrabKey(g.keycode, g.modifiers);
        xcb_flush(connection_);
        return std::unexpected(HotkeyError(HotkeyError::Kind::grabRefused, text));
    }
    // Recorded only after every grab has succeeded, so a refused combination leaves no entries
    // behind.
    grabs_.append(made);
    xcb_flush(connection_);
    return {};
}

void X11HotkeyRegistrar::ungrabKey(xcb_keycode_t keycode, uint16_t modifiers) {
    xcb_ungrab_key(connection_, keycode, root_, modifiers);
}

void X11HotkeyRegistrar::ungrab(const KeyCombination& combination) {
    if (!connection_)
        return;
    // Removes all variants of the combination. pressed_ is left alone, so a key that is down now
    // still gets its handleKeyUp().
    for (qsizetype i = grabs_.size() - 1; i >= 0; --i) {
        if (grabs_[i].combination == combination) {
            ungrabKey(grabs_[i].keycode, grabs_[i].modifiers);
            grabs_.removeAt(i);
        }
    }
    xcb_flush(connection_);
}

bool X11HotkeyRegistrar::isDown(const KeyCombination& combination) const {
    // pressed_ is keyed by keycode, so the combination has to be searched for among the values.
    return std::ranges::find(pressed_, combination) != pressed_.cend();
}

bool X11HotkeyRegistrar::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);

    if (type == XCB_KEY_PRESS) {
        // Grabbed presses are reported on the root window; others belong to a window and pass
        // through to Qt.
        if (key->event != root_)
            return false;
        for (const Grab& g : grabs_) {
            // The low eight bits are the modifiers; above them come mouse buttons and the keyboard
            // group. With the second layout active, Control arrives as 0x2004 and is compared as
            // 0x04.
            if (g.keycode != key->detail || g.modifiers != (key->state & 0xff))
                continue;
            // A release and a press both stamped 5000 are one repeat: dropping the entry makes the
            // waiting timer do nothing. The default of zero keeps a key without a pending release
            // from matching a real time stamp.
            if (pendingRelease_.value(key->detail, XCB_TIME_CURRENT_TIME) == key->time) {
                pendingRelease_.remove(key->detail); // auto-repeat: the key was never let go
                return true;
            }
            // Entered before the handler runs, so isDown() is already true inside it.
            pressed_.insert(key->detail, g.combination);
            handleKeyDown(g.combination);
            return true;
        }
        return false;
    }

    // The release of a grabbed key may come with other modifiers (the user let go of them first).
    const auto it = pressed_.constFind(key->detail);
    // The key was not pressed through a grab, so its release is left to Qt.
    if (it == pressed_.cend())
        return false;
    const KeyCombination combination = it.value();
    if (detectableAutoRepeat_) {
        pressed_.remove(key->detail);
        handleKeyUp(combination);
        return true;
    }
    const xcb_keycode_t keycode = key->detail;
    pendingRelease_.insert(keycode, key->time);
    // The zero timer lets events already queued come first, among them the press half of a repeat.
    QTimer::singleShot(0, this, [this, keycode, combination] {
        // A missing entry means a repeated press has taken it and the key is still held; otherwise
        // the release was real.
        if (!pendingRelease_.remove(keycode))
            return;
        pressed_.remove(keycode);
        handleKeyUp(combination);
    });
    return true;
}
