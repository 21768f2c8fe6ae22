#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// A rewrite mode as the override picker lists it.
struct ModeChoice {
    QUuid id;
    QString name;

    bool operator==(const ModeChoice&) const = default;
};

inline constexpr const char* modeOverrideDidChangeNotification = "ModeOverrideDidChange";

// What the mode override picker reads and changes: the dictation session's mode selection together with
// the list of modes. Those subsystems provide it; the picker only draws and forwards choices.
class ModeOverrideModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QUuid> selectedModeOverride() const = 0;
    // Publishes the value only; storing it is the caller's business.
    virtual void setSelectedModeOverride(std::optional<QUuid> id) = 0;
    // The overriding mode's name, else the mode matched for what is in front, else "Mode OFF".
    virtual QString activeModeName() = 0;
    // The modes in the list's own order.
    virtual QList<ModeChoice> modes() const = 0;
    // Stores the mode as the override; only when that succeeds it publishes it and posts
    // "ModeOverrideDidChange".
    virtual void setModeOverride(const ModeChoice& mode) = 0;

Q_SIGNALS:
    void changed(); // the override, the modes or the active mode changed
};
