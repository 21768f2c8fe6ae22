#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class SoundPlayer;
class UserDefaults;

// The start and stop cues of a dictation, at a low volume; the two never overlap and a cue is never
// restarted while it plays. Settings are read once, when the service is made.
class SoundEffectService : public QObject {
    Q_OBJECT
public:
    static constexpr auto soundEnabledKey = "recording.soundEnabled";
    static constexpr auto startSoundKey = "recording.startSound";
    static constexpr auto stopSoundKey = "recording.stopSound";
    static constexpr auto soundVolumeKey = "recording.soundVolume";
    static constexpr auto settingsVersionKey = "recording.settingsVersion";
    static constexpr int currentSettingsVersion = 6;

    static const QStringList& systemSoundNames();

    SoundEffectService(SoundPlayer& player, UserDefaults& defaults, QObject* parent = nullptr);

    void playStartSound();
    void playStopSound();

    bool soundEnabled() const { return soundEnabled_; }
    float volume() const { return volume_; }
    // The sounds the cues resolved to (nothing when even the fallback is missing).
    QString startRecordingSound() const { return startRecordingSound_; }
    QString stopRecordingSound() const { return stopRecordingSound_; }
    bool isPlayingStart() const { return isPlayingStart_; }
    bool isPlayingStop() const { return isPlayingStop_; }

    static void migrateSettingsIfNeeded(UserDefaults& defaults);

private:
    void loadSettings();
    void loadSounds();
    QString loadSound(const QString& name, const QString& fallback) const;
    void playCue(const QString& sound, bool& playing, const QString& otherSound, bool& otherPlaying);
    void soundFinished(const QString& name);

    SoundPlayer& player_;
    UserDefaults& defaults_;
    QString startRecordingSound_;
    QString stopRecordingSound_;
    bool isPlayingStart_ = false;
    bool isPlayingStop_ = false;
    bool soundEnabled_ = true;
    QString startSoundName_ = QStringLiteral("start");
    QString stopSoundName_ = QStringLiteral("stop");
    float volume_ = 0.075f;
};
