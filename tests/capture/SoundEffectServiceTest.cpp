/*
 * Checks which cue names and volume the service settles on from the stored settings, and what it
 * then asks of the player. Settings are prepared in the defaults before a service is built,
 * because the reset of old settings happens at construction. The fake player records plays, stops,
 * volumes and beeps, and a cue counts as playing until the test finishes it.
 */
#include "CaptureFixture.h"

#include "capture/SoundEffectService.h"
#include "support/FakeSoundPlayer.h"

namespace {

class SoundEffectServiceTest : public CaptureFixture {
protected:
    FakeSoundPlayer player;
};

TEST_F(SoundEffectServiceTest, AFirstStartResetsOldSettingsToTheDefaultsOnce) {
    defaults.setValue(SoundEffectService::startSoundKey, "Glass");
    defaults.setValue(SoundEffectService::soundVolumeKey, 0.9);
    SoundEffectService service(player, defaults);
    // The stored version is what makes the reset happen once: the second service below finds 6
    // already there and keeps "Glass".
    EXPECT_EQ(defaults.intValue(SoundEffectService::settingsVersionKey), 6);
    EXPECT_FALSE(defaults.contains(SoundEffectService::startSoundKey));
    EXPECT_EQ(service.startRecordingSound(), "start");
    EXPECT_EQ(service.stopRecordingSound(), "stop");
    EXPECT_FLOAT_EQ(service.volume(), 0.075f);

    defaults.setValue(SoundEffectService::startSoundKey, "Glass");
    SoundEffectService later(player, defaults);
    EXPECT_EQ(later.startRecordingSound(), "Glass");
}

TEST_F(SoundEffectServiceTest, UnknownCueNamesFallBackToTinkAndPop) {
    // With the current version stored first, construction leaves the two names below in place, so
    // the fallback is tested and not the reset.
    defaults.setValue(SoundEffectService::settingsVersionKey, 6);
    defaults.setValue(SoundEffectService::startSoundKey, "Nope");
    defaults.setValue(SoundEffectService::stopSoundKey, "Missing");
    SoundEffectService service(player, defaults);
    EXPECT_EQ(service.startRecordingSound(), "Tink");
    EXPECT_EQ(service.stopRecordingSound(), "Pop");
}

TEST_F(SoundEffectServiceTest, ACueIsNotRestartedWhilePlayingAndTheStopCueCutsTheStartCue) {
    SoundEffectService service(player, defaults);
    service.playStartSound();
    service.playStartSound();
    EXPECT_EQ(player.played, QStringList{"start"});
    EXPECT_EQ(player.volumes, QList<float>{0.075f});

    service.playStopSound();
    EXPECT_EQ(player.stopped, QStringList{"start"});
    EXPECT_EQ(player.played, (QStringList{"start", "stop"}));
    // The stop cue has to end here, as the fake never finishes a sound by itself.
    player.finish("stop");
    service.playStartSound();
    EXPECT_EQ(player.played, (QStringList{"start", "stop", "start"}));
}

TEST_F(SoundEffectServiceTest, ASoundThatCannotPlayBeepsUnlessCuesAreOff) {
    player.unplayable.insert("start");
    {
        SoundEffectService service(player, defaults);
        service.playStartSound();
        EXPECT_EQ(player.beeps, 1);
        EXPECT_FALSE(service.isPlayingStart());
    }
    // The same unplayable cue stays silent now, so the beep count remains at the 1 reached above.
    defaults.setValue(SoundEffectService::soundEnabledKey, false);
    SoundEffectService silent(player, defaults);
    silent.playStartSound();
    silent.playStopSound();
    EXPECT_EQ(player.beeps, 1);
    EXPECT_EQ(player.played, QStringList{});
}

} // namespace
