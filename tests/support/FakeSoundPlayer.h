/*
 * Keeps lists of the sounds a test's subject played and stopped, without making any sound. A
 * played sound lasts until stop() or finish() emits finished for it.
 */
#pragma once

#include "platform/SoundPlayer.h"

#include <QSet>
#include <QStringList>

// Records what was played and stopped; the test ends sounds with finish().
class FakeSoundPlayer final : public SoundPlayer {
public:
    bool hasSound(const QString& name) const override { return available.contains(name); }
    // Consults unplayable alone, not available; a refused sound is not recorded.
    bool play(const QString& name, float volume) override {
        if (unplayable.contains(name))
            return false;
        played.append(name);
        volumes.append(volume);
        return true;
    }
    // Emits finished before returning, so listeners on the same thread run inside this call, even
    // for a name that was not playing.
    void stop(const QString& name) override {
        stopped.append(name);
        Q_EMIT finished(name);
    }
    void beep() override { ++beeps; }
    void finish(const QString& name) { Q_EMIT finished(name); }

    QSet<QString> available{"start", "stop", "Tink", "Pop", "Glass", "Morse", "Blow", "Bottle", "Funk"};
    QSet<QString> unplayable;
    QStringList played;
    QList<float> volumes;
    QStringList stopped;
    int beeps = 0;
};
