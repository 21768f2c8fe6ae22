/*
 * Plays short cue sounds from WAV files compiled into the program. A name goes through
 * resourcePath() to a resource path, hasSound() checks that it exists, and effect() builds a
 * QSoundEffect on first use and keeps it in effects_, which play() and stop() then share.
 * finished() comes from the effect's own playingChanged signal, so it also follows a stop().
 */
#include "platform/linux/QtSoundPlayer.h"

#include <QApplication>
#include <QFile>

static void registerResources() {
    // The resources live in a static library; nothing else may pull them into the program.
    Q_INIT_RESOURCE(resources);
}

QtSoundPlayer::QtSoundPlayer() {
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
}

QString QtSoundPlayer::resourcePath(const QString& name) {
    static const QHash<QString, QString> aliases = {
        {"Tink", "start"}, {"Glass", "start"}, {"Morse", "start"}, {"Bottle", "start"},
        {"Pop", "stop"},   {"Blow", "stop"},   {"Funk", "stop"},
    };
    const QString file = aliases.value(name, name);
    // Keeps the result directly under :/sounds/: "Pop" gives :/sounds/stop.wav, while "a/b" gives
    // an empty path, which hasSound() reports as no sound.
    if (file.isEmpty() || file.contains('/') || file.contains(".."))
        return {};
    return QStringLiteral(":/sounds/%1.wav").arg(file);
}

bool QtSoundPlayer::hasSound(const QString& name) const {
    const QString path = resourcePath(name);
    return !path.isEmpty() && QFile::exists(path);
}

QSoundEffect* QtSoundPlayer::effect(const QString& name) {
    if (auto it = effects_.constFind(name); it != effects_.cend())
        return it.value().get();
    if (!hasSound(name))
        return nullptr;
    auto sound = std::make_shared<QSoundEffect>();
    sound->setSource(QUrl(QStringLiteral("qrc") + resourcePath(name)));
    // The lambda holds a raw pointer because a shared_ptr kept in the effect's own connection
    // would keep the effect alive for good.
    connect(sound.get(), &QSoundEffect::playingChanged, this, [this, name, raw = sound.get()] {
        if (!raw->isPlaying())
            Q_EMIT finished(name);
    });
    effects_.insert(name, sound);
    return sound.get();
}

bool QtSoundPlayer::play(const QString& name, float volume) {
    QSoundEffect* sound = effect(name);
    if (!sound || sound->status() == QSoundEffect::Error)
        return false;
    sound->setVolume(volume);
    // A sound still loading starts as soon as it is ready.
    sound->play();
    return true;
}

void QtSoundPlayer::stop(const QString& name) {
    if (auto it = effects_.constFind(name); it != effects_.cend())
        it.value()->stop();
}

void QtSoundPlayer::beep() {
    QApplication::beep();
}
