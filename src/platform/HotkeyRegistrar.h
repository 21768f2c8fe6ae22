#pragma once

#include "platform/KeyCombination.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

class UserDefaults;

// Why a global shortcut could not be bound.
class HotkeyError {
public:
    enum class Kind { unavailable, unmappedKey, grabRefused };

    HotkeyError(Kind kind, QString shortcutText) : kind_(kind), shortcutText_(std::move(shortcutText)) {}
    Kind kind() const { return kind_; }
    QString description() const;

private:
    Kind kind_;
    QString shortcutText_;
};

// Named global shortcuts: each name has a stored key combination (kept in the user defaults under
// "shortcut.<name>"), can be enabled (bound in the window system) and has key-down and key-up actions,
// which run on the main thread. Holding a key delivers one key-down, however long the key repeats.
class HotkeyRegistrar : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    static QString storageKey(const QString& name);

    explicit HotkeyRegistrar(UserDefaults& defaults, QObject* parent = nullptr);
    ~HotkeyRegistrar() override;

    std::optional<KeyCombination> shortcut(const QString& name) const;
    // Stores (or, with nothing, removes) the shortcut; an enabled name is bound again at once.
    void setShortcut(const QString& name, const std::optional<KeyCombination>& combination);

    // Binds the stored shortcut of every given name not enabled yet. A refused binding is reported here and
    // by registrationFailed; the name stays enabled so that a new shortcut for it is tried again.
    std::expected<void, HotkeyError> enable(const QStringList& names);
    void disable(const QStringList& names);
    bool isEnabled(const QString& name) const { return enabled_.contains(name); }

    // How the shortcut is named to the user where the desktop lists it; the name itself when unset. A
    // shortcut with a description is one the program offers the desktop, enabled or not; suggested is the
    // key to offer while none is stored (one the program stores only at the shortcut's first use).
    void setDescription(const QString& name, const QString& description,
                        std::optional<KeyCombination> suggested = std::nullopt);
    QString description(const QString& name) const { return descriptions_.value(name, name); }

    void setKeyDownAction(const QString& name, Action action);
    void setKeyUpAction(const QString& name, Action action);

    // A command from outside (a key binding of the compositor, a second launch) acts as the named shortcut's
    // key going down or up: the same actions, and nothing for a name that is not enabled. A command's
    // press stays held until its release, whatever binds the shortcut again in between.
    void press(const QString& name);
    void release(const QString& name);
    bool isHeld(const QString& name) const { return held_.contains(name) || commandHeld_.contains(name); }

    // Whether the desktop's compositor binds the keys itself and runs the program's commands for them
    // (Wayland lets no program grab a key); the user is then shown the lines to add.
    virtual bool isBoundByCompositor() const { return false; }
    // What the user is shown to bind the keys where the compositor binds them: the lines for its
    // configuration, or GNOME's own custom shortcut (GNOME before 48 offers no global shortcuts).
    enum class KeyBinding { byProgram, compositorLines, gnomeCustomShortcut };
    KeyBinding keyBinding() const;
    // What the desktop assigned to the named shortcut where it, not the program, chooses the key (the
    // desktop portal), as the desktop describes it; empty when it tells nothing.
    virtual QString desktopTrigger(const QString& name) const {
        Q_UNUSED(name);
        return {};
    }

    // Where the desktop asks the user before it binds the shortcuts (its portal), the asking: done runs once,
    // on the main thread, with nothing once they are bound, or the refusal in words; an earlier refusal
    // is asked again. Elsewhere nothing asks.
    virtual void requestConsent(std::function<void(std::optional<QString> refusal)> done) {
        done(std::nullopt);
    }

    // While suspended (for example while the user types a new shortcut) nothing is bound.
    void setSuspended(bool suspended);
    bool isSuspended() const { return suspended_; }

Q_SIGNALS:
    void shortcutChanged(const QString& name);
    void registrationFailed(const QString& name, const QString& description);
    void desktopTriggerChanged(const QString& name);

protected:
    virtual std::expected<void, HotkeyError> grab(const KeyCombination& combination) = 0;
    virtual void ungrab(const KeyCombination& combination) = 0;

    // Called by the window-system side with the combination that was pressed or released.
    void handleKeyDown(const KeyCombination& combination);
    void handleKeyUp(const KeyCombination& combination);

    // Whether the window system delivered the combination's key-down and not yet its key-up. A name bound
    // again while its key is down stays held, so that the key's release still reaches it.
    virtual bool isDown(const KeyCombination& combination) const {
        Q_UNUSED(combination);
        return false;
    }

    // The enabled names bound now, with their combinations.
    const QHash<QString, KeyCombination>& boundShortcuts() const { return bound_; }
    // The names with a description, sorted.
    QStringList describedNames() const;
    // The stored shortcut of the name, else the key its description suggested.
    std::optional<KeyCombination> offeredShortcut(const QString& name) const;

    // Subclasses call this from their destructor, while their ungrab still works.
    void releaseAllGrabs();

private:
    std::expected<void, HotkeyError> bind(const QString& name);
    void unbind(const QString& name);
    QStringList namesFor(const KeyCombination& combination) const;
    void pressNames(const QStringList& names);
    void releaseNames(const QStringList& names);

    UserDefaults& defaults_;
    QSet<QString> enabled_;
    QHash<QString, KeyCombination> bound_; // name -> combination grabbed for it
    QHash<QString, QString> descriptions_;
    QHash<QString, KeyCombination> suggested_;
    QHash<QString, Action> keyDown_;
    QHash<QString, Action> keyUp_;
    QSet<QString> held_;
    QSet<QString> commandHeld_;
    bool suspended_ = false;
};

inline size_t qHash(const KeyCombination& c, size_t seed = 0) {
    return qHashMulti(seed, c.key, c.modifiers.toInt());
}
