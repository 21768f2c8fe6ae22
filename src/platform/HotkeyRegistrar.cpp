/*
 * Keeps three states apart for a name: the combination stored in the defaults, whether the name is
 * enabled, and whether a combination is bound for it now. Enabling, changing a shortcut and
 * suspending all go through bind() and unbind(), which call the subclass's grab() and ungrab() per
 * combination rather than per name. Key events arrive as combinations, are turned into names
 * through bound_ and run those names' actions. Commands enter by name through press() and
 * release() instead, with a held set of their own.
 */
#include "platform/HotkeyRegistrar.h"

#include "platform/GnomeCustomShortcuts.h"
#include "platform/UserDefaults.h"

#include <QDebug>

QString HotkeyError::description() const {
    switch (kind_) {
    case Kind::unavailable:
        return QStringLiteral("Global shortcuts need an X11 session; the shortcut %1 is not active.")
            .arg(shortcutText_);
    case Kind::unmappedKey:
        return QStringLiteral("The key of the shortcut %1 is not on this keyboard layout.")
            .arg(shortcutText_);
    case Kind::grabRefused:
        return QStringLiteral("The shortcut %1 is already taken by another application.").arg(shortcutText_);
    }
    return {};
}

QString HotkeyRegistrar::storageKey(const QString& name) {
    return QStringLiteral("shortcut.") + name;
}

HotkeyRegistrar::HotkeyRegistrar(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {}

HotkeyRegistrar::~HotkeyRegistrar() = default;

HotkeyRegistrar::KeyBinding HotkeyRegistrar::keyBinding() const {
    if (!isBoundByCompositor())
        return KeyBinding::byProgram;
    return GnomeCustomShortcuts::isGnomeSession() ? KeyBinding::gnomeCustomShortcut
                                                  : KeyBinding::compositorLines;
}

std::optional<KeyCombination> HotkeyRegistrar::shortcut(const QString& name) const {
    if (!defaults_.contains(storageKey(name)))
        return std::nullopt;
    const QString text = defaults_.stringValue(storageKey(name));
    // Text that cannot be parsed counts as no shortcut; only text that is not empty is worth a
    // warning.
    auto combination = KeyCombination::fromString(text);
    if (!combination && !text.isEmpty())
        qWarning().noquote() << "[HotkeyRegistrar] Ignoring unreadable shortcut for" << name << ":" << text;
    return combination;
}

void HotkeyRegistrar::setShortcut(const QString& name, const std::optional<KeyCombination>& combination) {
    if (shortcut(name) == combination)
        return;
    const bool wasBound = bound_.contains(name);
    // bind() skips a name still in bound_, so the old combination has to go before the new one can
    // be bound.
    if (wasBound)
        unbind(name);
    if (combination)
        defaults_.setValue(storageKey(name), combination->toString());
    else
        defaults_.remove(storageKey(name));
    if (enabled_.contains(name) && !suspended_) {
        // A refusal leaves the new combination stored and the name enabled, but unbound.
        if (auto result = bind(name); !result)
            Q_EMIT registrationFailed(name, result.error().description());
    }
    Q_EMIT shortcutChanged(name);
}

std::expected<void, HotkeyError> HotkeyRegistrar::enable(const QStringList& names) {
    std::expected<void, HotkeyError> outcome;
    for (const QString& name : names) {
        if (enabled_.contains(name))
            continue;
        enabled_.insert(name);
        // Being in enabled_ is enough for now: setSuspended(false) binds the names it finds there.
        if (suspended_)
            continue;
        if (auto result = bind(name); !result) {
            Q_EMIT registrationFailed(name, result.error().description());
            // Only the first refusal is returned. If the second and third of three names are
            // refused, the caller gets the second's error, while both are signalled.
            if (outcome)
                outcome = std::unexpected(result.error());
        }
    }
    return outcome;
}

void HotkeyRegistrar::disable(const QStringList& names) {
    for (const QString& name : names) {
        if (!enabled_.remove(name))
            continue;
        unbind(name);
        // The key-up action does not run here. A press made by a command stays in commandHeld_, so
        // its later release() still runs that action.
        held_.remove(name);
    }
}

void HotkeyRegistrar::setDescription(const QString& name, const QString& description,
                                     std::optional<KeyCombination> suggested) {
    descriptions_.insert(name, description);
    if (suggested)
        suggested_.insert(name, *suggested);
    else
        suggested_.remove(name);
}

QStringList HotkeyRegistrar::describedNames() const {
    QStringList names = descriptions_.keys();
    names.sort();
    return names;
}

std::optional<KeyCombination> HotkeyRegistrar::offeredShortcut(const QString& name) const {
    if (auto stored = shortcut(name))
        return stored;
    if (const auto it = suggested_.constFind(name); it != suggested_.cend())
        return it.value();
    return std::nullopt;
}

void HotkeyRegistrar::setKeyDownAction(const QString& name, Action action) {
    keyDown_.insert(name, std::move(action));
}

void HotkeyRegistrar::setKeyUpAction(const QString& name, Action action) {
    keyUp_.insert(name, std::move(action));
}

void HotkeyRegistrar::setSuspended(bool suspended) {
    if (suspended == suspended_)
        return;
    suspended_ = suspended;
    if (suspended) {
        // keys() is a copy, so unbind() can erase from bound_ during the loop. enabled_ stays as
        // it is, to bind from on resuming.
        for (const QString& name : bound_.keys())
            unbind(name);
        held_.clear();
        return;
    }
    for (const QString& name : enabled_) {
        if (auto result = bind(name); !result)
            Q_EMIT registrationFailed(name, result.error().description());
    }
}

// Succeeds without doing anything when the name has no stored shortcut or is bound already. The
// name enters bound_ only after a successful grab, so a refused one leaves no trace there.
std::expected<void, HotkeyError> HotkeyRegistrar::bind(const QString& name) {
    const auto combination = shortcut(name);
    if (!combination || bound_.contains(name))
        return {};
    // Names that share a combination share one grab.
    if (namesFor(*combination).isEmpty()) {
        if (auto result = grab(*combination); !result)
            return result;
    }
    bound_.insert(name, *combination);
    if (isDown(*combination))
        held_.insert(name);
    return {};
}

void HotkeyRegistrar::unbind(const QString& name) {
    const auto it = bound_.constFind(name);
    if (it == bound_.cend())
        return;
    // Copied because erasing invalidates the iterator. The erase comes before namesFor(), which
    // must find only the other names: with two names on one combination, the first unbind keeps
    // the grab and the second ends it.
    const KeyCombination combination = it.value();
    bound_.erase(it);
    if (namesFor(combination).isEmpty())
        ungrab(combination);
}

void HotkeyRegistrar::releaseAllGrabs() {
    for (const QString& name : bound_.keys())
        unbind(name);
}

QStringList HotkeyRegistrar::namesFor(const KeyCombination& combination) const {
    QStringList names;
    for (auto it = bound_.cbegin(); it != bound_.cend(); ++it) {
        if (it.value() == combination)
            names.append(it.key());
    }
    // A hash has no fixed order; sorting gives names that share a combination a steady order for
    // their actions.
    names.sort();
    return names;
}

void HotkeyRegistrar::handleKeyDown(const KeyCombination& combination) {
    pressNames(namesFor(combination));
}

void HotkeyRegistrar::handleKeyUp(const KeyCombination& combination) {
    releaseNames(namesFor(combination));
}

void HotkeyRegistrar::press(const QString& name) {
    if (!enabled_.contains(name) || isHeld(name))
        return;
    commandHeld_.insert(name);
    if (const Action action = keyDown_.value(name))
        action();
}

void HotkeyRegistrar::release(const QString& name) {
    // Without a command's press to end, this ends one made by the key itself; the key's own
    // release then finds nothing held and runs no action.
    if (!commandHeld_.remove(name) && !held_.remove(name))
        return;
    if (const Action action = keyUp_.value(name))
        action();
}

void HotkeyRegistrar::pressNames(const QStringList& names) {
    // Actions are copied and run after the loop, so all the names are marked held before the first
    // one runs, and an action may replace actions or rebind shortcuts without disturbing the loop.
    QList<Action> due;
    for (const QString& name : names) {
        // A key held down repeats; only its first press counts.
        if (isHeld(name))
            continue;
        held_.insert(name);
        if (const Action action = keyDown_.value(name))
            due.append(action);
    }
    for (const Action& action : due)
        action();
}

void HotkeyRegistrar::releaseNames(const QStringList& names) {
    QList<Action> due;
    for (const QString& name : names) {
        // A name held only by a command is not in held_, so the key going up does not end that
        // press.
        if (!held_.remove(name))
            continue;
        if (const Action action = keyUp_.value(name))
            due.append(action);
    }
    for (const Action& action : due)
        action();
}
