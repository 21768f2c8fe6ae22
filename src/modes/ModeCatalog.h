#pragma once

#include "modes/Mode.h"

#include <QList>
#include <QObject>

#include <optional>

// What the mode choice needs of the modes: the user's list in list order, announced when it changes, and
// the mode matched to the front application or website right now. The modes' own model provides it.
class ModeCatalog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<Mode> modes() const = 0;
    // Reads the current front application and website and answers the mode matched to them, if any.
    virtual std::optional<Mode> matchingModeForCurrentContext() = 0;

Q_SIGNALS:
    void modesChanged(const QList<Mode>& modes);
};
