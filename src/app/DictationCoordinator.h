#pragma once

#include "session/AppState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the shell needs of the one dictation coordinator: its state, to show the last transcript, and a way
// to bind the global hotkeys again when the program comes to the front. The dictation session's
// coordinator implements it and hands a factory to AppDelegate. Until the shell holds a coordinator the
// main window stays in its launch phase.
class DictationCoordinator : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<DictationCoordinator>()>;

    using QObject::QObject;

    virtual AppState appState() const = 0;
    virtual void reregisterHotkeys() = 0;

Q_SIGNALS:
    // Emitted after every write of the state.
    void appStateChanged(const AppState& state);
};
