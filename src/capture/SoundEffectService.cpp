/*
 * Turns the cue names from the settings into sounds the player has and plays both cues through one
 * shared routine. Construction migrates the settings, reads them and then resolves the names, and
 * each step works on what the one before it left. From then on the two playing flags carry the
 * state: playCue sets them, and the player's finished signal clears them.
 */
#include "capture/SoundEffectService.h"

#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"

const QStringList& SoundEffectService::systemSoundNames() {
    static const QStringList names{"Tink", "Pop", "Glass", "Morse", "Blow", "Bottle", "Funk"};
    return names;
}

SoundEffectService::SoundEffectService(SoundPlayer& player, UserDefaults& defaults, QObject* parent)
    : QObject(parent), player_(player), defaults_(defaults) {
    migrateSettingsIfNeeded(defaults_);
    loadSettings();
    loadSounds();
    connect(&player_, &SoundPlayer::finished, this, &SoundEffectService::soundFinished);
}

void SoundEffectService::migrateSettingsIfNeeded(UserDefaults& defaults) {
    if (defaults.intValue(settingsVersionKey) >= currentSettingsVersion)
        return;
    // With these keys gone, loadSettings gets nothing stored and falls back to the members'
    // initial values, such as a volume of 0.075.
    for (const char* key : {soundEnabledKey, startSoundKey, stopSoundKey, soundVolumeKey})
        defaults.remove(key);
    // Stored so that the removal happens once; without it, each start would discard the user's
    // choices again.
    defaults.setValue(settingsVersionKey, currentSettingsVersion);
}

void SoundEffectService::loadSettings() {
    soundEnabled_ = defaults_.boolValue(soundEnabledKey, soundEnabled_);
    startSoundName_ = defaults_.stringValue(startSoundKey, startSoundName_);
    stopSoundName_ = defaults_.stringValue(stopSoundKey, stopSoundName_);
    volume_ = float(defaults_.doubleValue(soundVolumeKey, volume_));
}

// An empty result means that neither name is known to the player, and playCue then stays silent.
QString SoundEffectService::loadSound(const QString& name, const QString& fallback) const {
    if (player_.hasSound(name))
        return name;
    return player_.hasSound(fallback) ? fallback : QString();
}

void SoundEffectService::loadSounds() {
    startRecordingSound_ = loadSound(startSoundName_, QStringLiteral("Tink"));
    stopRecordingSound_ = loadSound(stopSoundName_, QStringLiteral("Pop"));
}

void SoundEffectService::playStartSound() {
    playCue(startRecordingSound_, isPlayingStart_, stopRecordingSound_, isPlayingStop_);
}

void SoundEffectService::playStopSound() {
    playCue(stopRecordingSound_, isPlayingStop_, startRecordingSound_, isPlayingStart_);
}

void SoundEffectService::playCue(const QString& sound, bool& playing, const QString& otherSound,
                                 bool& otherPlaying) {
    if (!soundEnabled_ || sound.isEmpty() || playing)
        return;
    if (!otherSound.isEmpty() && otherPlaying) {
        // Cleared here, so the interrupted cue can be played again without waiting for a finished
        // signal.
        otherPlaying = false;
        player_.stop(otherSound);
    }
    // Set before play(), so a finished signal sent from within that call is not overwritten
    // afterwards. A failed start takes it back, or the cue would stay blocked.
    playing = true;
    if (!player_.play(sound, volume_)) {
        playing = false;
        player_.beep();
    }
}

void SoundEffectService::soundFinished(const QString& name) {
    if (name == startRecordingSound_)
        isPlayingStart_ = false;
    else if (name == stopRecordingSound_)
        isPlayingStop_ = false;
}
