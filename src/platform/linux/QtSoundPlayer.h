#pragma once

#include "platform/SoundPlayer.h"

#include <QHash>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

// Cue sounds bundled as WAV resources under ":/sounds/", played with QSoundEffect. The desktop has no named
// alert sounds, so the traditional names map onto our own start and stop cues.
class QtSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    QtSoundPlayer();

    bool hasSound(const QString& name) const override;
    bool play(const QString& name, float volume) override;
    void stop(const QString& name) override;
    void beep() override;

    static QString resourcePath(const QString& name);

private:
    QSoundEffect* effect(const QString& name);

    QHash<QString, std::shared_ptr<QSoundEffect>> effects_;
};
