/*
 * Turns a key combination into the text that sway, Hyprland, the desktop portal or GNOME reads for
 * it. The four public functions keep no state and work alike: keyName gives the key's name or ends
 * the call with nothing, modifierNames gives the modifiers in the target's own spelling, and the
 * parts are joined as that target expects.
 */
#include "platform/wayland/CompositorBindings.h"

#include "platform/x11/X11KeyMapping.h"

#include <QStringList>

#include <X11/Xlib.h>

namespace CompositorBindings {

namespace {

// The key as xkb names it ("period", "F9"), which both compositors read.
std::optional<QString> keyName(int key) {
    const auto keysym = X11KeyMapping::keysymForKey(key);
    if (!keysym)
        return std::nullopt;
    // Xlib owns the returned string, so it is copied and not freed; null means the symbol has no
    // name.
    const char* name = XKeysymToString(*keysym);
    if (!name)
        return std::nullopt;
    return QString::fromLatin1(name);
}

QStringList modifierNames(Qt::KeyboardModifiers modifiers, const std::array<QString, 4>& names) {
    QStringList parts;
    // Each caller's names array must follow this order, since the index links the two. The output
    // order is therefore fixed: Control and Alt give "CTRL", "ALT" for the portal however the
    // flags were combined. Other modifiers are left out.
    const Qt::KeyboardModifier order[] = {Qt::MetaModifier, Qt::ControlModifier, Qt::AltModifier,
                                          Qt::ShiftModifier};
    for (int i = 0; i < 4; ++i) {
        if (modifiers & order[i])
            parts.append(names[size_t(i)]);
    }
    return parts;
}

// Escape with the dictation key's modifiers; a bare key gets Super, or Escape would be taken from every
// application.
Qt::KeyboardModifiers cancelModifiers(const KeyCombination& combination) {
    return combination.modifiers == Qt::NoModifier ? Qt::KeyboardModifiers(Qt::MetaModifier)
                                                   : combination.modifiers;
}

} // namespace

std::optional<QString> swayLines(const KeyCombination& combination) {
    const auto key = keyName(combination.key);
    if (!key)
        return std::nullopt;
    const std::array<QString, 4> names = {"Mod4", "Ctrl", "Mod1", "Shift"};
    // Ctrl+Alt+F9 gives the chord "Ctrl+Alt+F9" and the cancel key "Ctrl+Alt+Escape"; a bare F9
    // gives "F9" and "Mod4+Escape".
    const QString chord = (modifierNames(combination.modifiers, names) << *key).join('+');
    const QString cancel = (modifierNames(cancelModifiers(combination), names) << "Escape").join('+');
    return QStringLiteral("bindsym --no-repeat %1 exec corvellan --start-dictation\n"
                          "bindsym --release %1 exec corvellan --stop-dictation\n"
                          "bindsym %2 exec corvellan --cancel-dictation\n")
        .arg(chord, cancel);
}

std::optional<QString> hyprlandLines(const KeyCombination& combination) {
    const auto key = keyName(combination.key);
    if (!key)
        return std::nullopt;
    const std::array<QString, 4> names = {"SUPER", "CTRL", "ALT", "SHIFT"};
    // Hyprland takes modifiers and key as separate fields, so the modifiers are joined with spaces
    // and may be empty: a bare F9 gives "bind = , F9, exec, ..." and cancels with SUPER and
    // Escape.
    const QString mods = modifierNames(combination.modifiers, names).join(' ');
    const QString cancel = modifierNames(cancelModifiers(combination), names).join(' ');
    return QStringLiteral("bind = %1, %2, exec, corvellan --start-dictation\n"
                          "bindr = %1, %2, exec, corvellan --stop-dictation\n"
                          "bind = %3, Escape, exec, corvellan --cancel-dictation\n")
        .arg(mods, *key, cancel);
}

std::optional<QString> portalTrigger(const KeyCombination& combination) {
    const auto key = keyName(combination.key);
    if (!key)
        return std::nullopt;
    const std::array<QString, 4> names = {"LOGO", "CTRL", "ALT", "SHIFT"};
    // The desktop keeps the binding for the session's life, even while the shortcut is off.
    const Qt::KeyboardModifiers modifiers =
        combination.key == Qt::Key_Escape ? cancelModifiers(combination) : combination.modifiers;
    // A bare Escape becomes "LOGO+Escape", while Ctrl+Escape stays "CTRL+Escape" and a bare F9
    // stays "F9".
    return (modifierNames(modifiers, names) << *key).join('+');
}

std::optional<QString> gnomeBinding(const KeyCombination& combination) {
    const auto key = keyName(combination.key);
    if (!key)
        return std::nullopt;
    const std::array<QString, 4> names = {"<Super>", "<Control>", "<Alt>", "<Shift>"};
    // The brackets already separate the modifiers, so the parts are joined with nothing between:
    // "<Control><Alt>F9".
    return (modifierNames(combination.modifiers, names) << *key).join(QString());
}

} // namespace CompositorBindings
