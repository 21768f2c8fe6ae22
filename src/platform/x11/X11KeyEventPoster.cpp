/*
 * Sends key presses and releases through XTEST, and lets go of modifiers that are physically held.
 * postKey() finds every keycode before it sends anything, so an unmapped key gives an error
 * without leaving a modifier pressed. Press and release are separate calls, and the caller has to
 * pair them with the same modifiers. Both methods flush, since XTEST requests would otherwise wait
 * in the output buffer.
 */
#include "platform/x11/X11KeyEventPoster.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11KeyMapping.h"

#include <QList>

#include <X11/keysym.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace {

xcb_keysym_t keysymFor(KeyEventPoster::Key key) {
    switch (key) {
    case KeyEventPoster::Key::V:
        return XK_v;
    case KeyEventPoster::Key::C:
        return XK_c;
    case KeyEventPoster::Key::Return:
        return XK_Return;
    case KeyEventPoster::Key::Insert:
        return XK_Insert;
    }
    return XK_VoidSymbol;
}

void fakeKey(xcb_connection_t* c, uint8_t type, xcb_keycode_t keycode) {
    // As the time of a fake event this constant, zero, means no delay.
    xcb_test_fake_input(c, type, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
}

} // namespace

bool X11KeyEventPoster::isAvailable() const {
    return X11Connection::hasXTest();
}

std::expected<void, KeyEventError> X11KeyEventPoster::postKey(Key key, int modifiers, bool down) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || !X11Connection::hasXTest())
        return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
    const QList<xcb_keycode_t> keycodes = X11KeyMapping::keycodesFor(c, keysymFor(key));
    if (keycodes.isEmpty())
        return std::unexpected(KeyEventError(KeyEventError::Kind::unmappedKey));

    QList<xcb_keycode_t> modifierKeys;
    // Control and Shift are the only flags looked at, each pressed as its left-hand key; other
    // bits are ignored.
    for (auto [flag, keysym] : {std::pair{int(control), XK_Control_L}, std::pair{int(shift), XK_Shift_L}}) {
        if (!(modifiers & flag))
            continue;
        const QList<xcb_keycode_t> codes = X11KeyMapping::keycodesFor(c, keysym);
        if (codes.isEmpty())
            return std::unexpected(KeyEventError(KeyEventError::Kind::unmappedKey));
        modifierKeys.append(codes.first());
    }

    // Modifiers enclose the key. For Control+Shift+V the presses go Control, Shift, V and the
    // releases V, Shift, Control, so the key never goes up or down without its modifiers.
    if (down) {
        for (xcb_keycode_t m : modifierKeys)
            fakeKey(c, XCB_KEY_PRESS, m);
        fakeKey(c, XCB_KEY_PRESS, keycodes.first());
    } else {
        fakeKey(c, XCB_KEY_RELEASE, keycodes.first());
        for (auto it = modifierKeys.crbegin(); it != modifierKeys.crend(); ++it)
            fakeKey(c, XCB_KEY_RELEASE, *it);
    }
    xcb_flush(c);
    return {};
}

void X11KeyEventPoster::releaseHeldModifiers() {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || !X11Connection::hasXTest())
        return;
    // Either reply may be null after a failure; then nothing is released, and free() accepts the
    // null pointer.
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    xcb_get_modifier_mapping_reply_t* mapping =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (keymap && mapping) {
        const uint16_t numLock = X11KeyMapping::numLockMask(c);
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            // Caps Lock and Num Lock are toggles: pressing or releasing them would change the lock state.
            const uint16_t bit = static_cast<uint16_t>(1u << modifier);
            if (bit == XCB_MOD_MASK_LOCK || bit == numLock)
                continue;
            for (int i = 0; i < perModifier; ++i) {
                // The map is a flat table of eight rows. With four keycodes per modifier, the
                // second key of modifier 2 is at index 9. Unused slots hold 0.
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                // The key state is one bit per keycode: keycode 37 is bit 5 of byte 4. Only keys
                // that are down get a release.
                if (code != 0 && (keymap->keys[code / 8] & (1 << (code % 8))))
                    fakeKey(c, XCB_KEY_RELEASE, code);
            }
        }
        xcb_flush(c);
    }
    std::free(keymap);
    std::free(mapping);
}
