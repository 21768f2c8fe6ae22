/*
 * Translates between Qt's keys and modifiers and those of X11. A Qt key becomes a keysym through
 * keysymForKey(), and keycodesFor() finds the physical keys that produce it under the current
 * keyboard mapping. The modifier functions convert masks both ways, and numLockMask() uses
 * keycodesFor() to find the bit that Num Lock occupies. No state is kept between calls apart from
 * a constant table.
 */
#include "platform/linux/X11KeyMapping.h"

#include <QHash>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace X11KeyMapping {

std::optional<xcb_keysym_t> keysymForKey(int qtKey) {
    static const QHash<int, xcb_keysym_t> special = {
        {Qt::Key_Escape, XK_Escape},       {Qt::Key_Tab, XK_Tab},           {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Return, XK_Return},       {Qt::Key_Enter, XK_KP_Enter},    {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Delete, XK_Delete},       {Qt::Key_Pause, XK_Pause},       {Qt::Key_Print, XK_Print},
        {Qt::Key_Home, XK_Home},           {Qt::Key_End, XK_End},           {Qt::Key_Left, XK_Left},
        {Qt::Key_Up, XK_Up},               {Qt::Key_Right, XK_Right},       {Qt::Key_Down, XK_Down},
        {Qt::Key_PageUp, XK_Page_Up},      {Qt::Key_PageDown, XK_Page_Down}, {Qt::Key_Space, XK_space},
        {Qt::Key_Menu, XK_Menu},           {Qt::Key_ScrollLock, XK_Scroll_Lock},
    };
    if (auto it = special.constFind(qtKey); it != special.cend())
        return it.value();
    // Both sides number F1 to F35 without gaps, so the offset carries over: Key_F5 is 4 past
    // Key_F1 and gives XK_F1 + 4, which is XK_F5.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return XK_F1 + (qtKey - Qt::Key_F1);
    // Latin-1 keys: X11 names the unshifted letter, Qt the upper-case one.
    if (qtKey > 0x20 && qtKey <= 0xff) {
        // Key_A is 0x41 and becomes 0x61, the keysym of "a"; digits and punctuation keep their
        // value.
        if (qtKey >= 'A' && qtKey <= 'Z')
            return static_cast<xcb_keysym_t>(qtKey - 'A' + 'a');
        return static_cast<xcb_keysym_t>(qtKey);
    }
    return std::nullopt;
}

// Takes Alt as Mod1 and Meta as Mod4, the usual layout, without asking the server. Other Qt
// modifiers, such as the keypad flag, add no bit.
uint16_t modifierMask(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// The reverse of modifierMask(). Bits for Caps Lock, Num Lock and mouse buttons are ignored, so
// they do not affect a comparison of the result.
Qt::KeyboardModifiers modifiersFromState(uint16_t state) {
    Qt::KeyboardModifiers modifiers;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1)
        modifiers |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// Empty when there is no connection or no key carries the keysym. The symbol table is loaded anew
// on each call, so a changed layout is picked up, at the cost of asking the server.
QList<xcb_keycode_t> keycodesFor(xcb_connection_t* connection, xcb_keysym_t keysym) {
    QList<xcb_keycode_t> result;
    if (!connection)
        return result;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return result;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            // A key that has the keysym at several shift levels is listed once for each.
            if (!result.contains(*code))
                result.append(*code);
        }
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    return result;
}

// Falls back to Mod2, the usual place, when Num Lock has no key, the query fails or no modifier
// holds it. A null connection also ends there, because keycodesFor() then returns an empty list.
uint16_t numLockMask(xcb_connection_t* connection) {
    uint16_t mask = XCB_MOD_MASK_2;
    const QList<xcb_keycode_t> numLock = keycodesFor(connection, XK_Num_Lock);
    if (numLock.isEmpty())
        return mask;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply)
        return mask;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            // The reply is eight rows of perModifier keycodes, from Shift to Mod5. With 4 per row,
            // a match at index 17 lies in row 4 and gives 1 << 4 = 16, which is Mod2. Unused slots
            // are 0 and cannot match, as keycodesFor() stops at that value.
            if (numLock.contains(codes[modifier * perModifier + i]))
                mask = static_cast<uint16_t>(1u << modifier);
        }
    }
    std::free(reply);
    return mask;
}

} // namespace X11KeyMapping
