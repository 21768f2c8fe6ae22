#pragma once

#include <QList>
#include <Qt>

#include <xcb/xcb.h>

#include <optional>

// Translation between Qt's key codes and the X11 keyboard.
namespace X11KeyMapping {

std::optional<xcb_keysym_t> keysymForKey(int qtKey);
uint16_t modifierMask(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers modifiersFromState(uint16_t state);

// Keycodes of the current layout that produce the keysym (several keys may).
QList<xcb_keycode_t> keycodesFor(xcb_connection_t* connection, xcb_keysym_t keysym);
// The modifier mask bit that Num Lock sets on this server (usually Mod2).
uint16_t numLockMask(xcb_connection_t* connection);

} // namespace X11KeyMapping
