#pragma once

#include <QObject>
#include <QString>

// Plays the program's short cue sounds by name.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a sound of this name can be loaded at all.
    virtual bool hasSound(const QString& name) const = 0;
    // Starts the sound at the volume (0 silent, 1 full); false when it cannot be played.
    virtual bool play(const QString& name, float volume) = 0;
    virtual void stop(const QString& name) = 0;
    // The desktop's alert beep.
    virtual void beep() = 0;

Q_SIGNALS:
    // The sound ended, played to its end or stopped.
    void finished(const QString& name);
};
