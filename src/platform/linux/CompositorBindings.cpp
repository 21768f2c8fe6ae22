/*
 * Turns key combinations into the binding text that sway, Hyprland, the desktop portal and GNOME
 * each read. The sway and Hyprland functions share bindingLines, which picks the keys and their
 * order and leaves the syntax to a callback; the other two build a single trigger. Nothing is
 * installed or run here: the functions return text, or nothing when a key they depend on has no
 * xkb name.
 */
#include "platform/CompositorBindings.h"

#include "platform/linux/X11KeyMapping.h"

#include <QStringList>

#include <X11/Xlib.h>

namespace CompositorBindings {

namespace {

// The key as xkb names it ("period", "F9"), which both compositors read.
std::optional<QString> keyName(int key) {
    const auto keysym = X11KeyMapping::keysymForKey(key);
    if (!keysym)
        return std::nullopt;
    const char* name = XKeysymToString(*keysym);
    if (!name)
        return std::nullopt;
    return QString::fromLatin1(name);
}

// The names must be given in the order Super, Control, Alt, Shift, matching the array below. The
// output keeps that order too, so Control with Super gives "Mod4", "Ctrl" for sway.
QStringList modifierNames(Qt::KeyboardModifiers modifiers, const std::array<QString, 4>& names) {
    QStringList parts;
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

enum class Fires { onPress, onRelease, always };

// Line makes one line from the modifiers, the key's name, when it fires and the command.
template <typename Line>
std::optional<QString> bindingLines(const QList<HeldKey>& keys, const std::array<QString, 4>& modifiers,
                                    const Line& line) {
    // The first key is the dictation key, whose modifiers the cancel line needs, so without a name
    // for it there are no lines at all. A later key without a name is merely skipped.
    if (keys.isEmpty() || !keyName(keys.first().combination.key))
        return std::nullopt;
    QString lines;
    QList<KeyCombination> bound;
    for (const HeldKey& key : keys) {
        const auto name = keyName(key.combination.key);
        // When a combination comes twice, the first entry wins and the commands of the second are
        // dropped.
        if (!name || bound.contains(key.combination))
            continue;
        bound.append(key.combination);
        const QStringList held = modifierNames(key.combination.modifiers, modifiers);
        lines += line(held, *name, Fires::onPress, key.pressCommand) +
                 line(held, *name, Fires::onRelease, key.releaseCommand);
    }
    // For a bare F9 as the first key, sway's last line is "bindsym Mod4+Escape exec corvellan
    // --cancel-dictation".
    const KeyCombination& dictation = keys.first().combination;
    return lines + line(modifierNames(cancelModifiers(dictation), modifiers), QStringLiteral("Escape"),
                        Fires::always, QStringLiteral("cancel-dictation"));
}

} // namespace

std::optional<QString> swayLines(const QList<HeldKey>& keys) {
    return bindingLines(keys, {"Mod4", "Ctrl", "Mod1", "Shift"},
                        [](QStringList modifiers, const QString& key, Fires fires, const QString& command) {
                            // Without --no-repeat, holding the key down would run the press
                            // command again and again.
                            const char* flag = fires == Fires::onPress     ? "--no-repeat "
                                               : fires == Fires::onRelease ? "--release "
                                                                           : "";
                            // Filling the three places in one call keeps a percent sign inside a
                            // command from being taken for a placeholder.
                            return QStringLiteral("bindsym %1%2 exec corvellan --%3\n")
                                .arg(QLatin1String(flag), (modifiers << key).join('+'), command);
                        });
}

std::optional<QString> hyprlandLines(const QList<HeldKey>& keys) {
    return bindingLines(
        keys, {"SUPER", "CTRL", "ALT", "SHIFT"},
        [](const QStringList& modifiers, const QString& key, Fires fires, const QString& command) {
            // Modifiers are a field of their own here, separated by spaces and left empty for a
            // bare key: F9 gives "bind = , F9, exec, " and the command. The press and cancel lines
            // both use plain "bind".
            return QStringLiteral("%1 = %2, %3, exec, corvellan --%4\n")
                .arg(QLatin1String(fires == Fires::onRelease ? "bindr" : "bind"), modifiers.join(' '), key,
                     command);
        });
}

std::optional<QString> portalTrigger(const KeyCombination& combination) {
    const auto key = keyName(combination.key);
    if (!key)
        return std::nullopt;
    const std::array<QString, 4> names = {"LOGO", "CTRL", "ALT", "SHIFT"};
    // The desktop keeps the binding for the session's life, even while the shortcut is off.
    const Qt::KeyboardModifiers modifiers =
        combination.key == Qt::Key_Escape ? cancelModifiers(combination) : combination.modifiers;
    // Control with period gives "CTRL+period", and a bare Escape gives "LOGO+Escape".
    return (modifierNames(modifiers, names) << *key).join('+');
}

std::optional<QString> gnomeBinding(const KeyCombination& combination) {
    const auto key = keyName(combination.key);
    if (!key)
        return std::nullopt;
    const std::array<QString, 4> names = {"<Super>", "<Control>", "<Alt>", "<Shift>"};
    // The angle brackets already separate the parts, so nothing is put between them: Control, Alt
    // and F9 give "<Control><Alt>F9". Unlike in portalTrigger, a bare Escape stays bare.
    return (modifierNames(combination.modifiers, names) << *key).join(QString());
}

} // namespace CompositorBindings
