#pragma once

#include "platform/RunningInstance.h"

#include <QMetaObject>
#include <QObject>

#include <functional>

class DictationCoordinator;
class HotkeyRegistrar;

// What the running instance does with a second launch's command: each key's start and stop act as its
// press and release (the compositor binds the key and runs them), cancel as Escape while the indicator
// shows. The toggle stops the dictation that is recording and otherwise starts one, also when the one
// its last press started has ended by itself (a failure, a cancel, a reset) and no release came.
class InstanceCommands : public QObject {
    Q_OBJECT
public:
    using Coordinator = std::function<DictationCoordinator*()>;

    // coordinator gives the dictation once the shell has made it, nothing before.
    InstanceCommands(HotkeyRegistrar& hotkeys, Coordinator coordinator, std::function<void()> showWindow,
                     QObject* parent = nullptr);

    void perform(RunningInstance::Request request);

private:
    void pressDictation();
    void toggleDictation();
    bool isRecording() const;

    HotkeyRegistrar& hotkeys_;
    Coordinator coordinator_;
    std::function<void()> showWindow_;
    DictationCoordinator* followed_ = nullptr;
    QMetaObject::Connection following_;
    // Whether the dictation has moved since the command pressed the dictation key: until it does, its start
    // is under way.
    bool movedSincePress_ = true;
};
