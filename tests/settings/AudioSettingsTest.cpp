/*
 * Checks the audio settings from the stored row to the sound processing and the input device, then
 * the device manager and the drawing of the recording indicator. The settings model stands between
 * the database row, the user defaults and two callbacks towards the device side, and the fixture
 * records what the callbacks receive. Input changes can be checked straight after a setter, while
 * the row is read after settle() has delivered the posted events. The remaining tests need no
 * model: they check texts, device choice and drawing formulas directly.
 */
#include "app/settings/LocalSettingsView.h"
#include "capture/AudioDeviceManager.h"
#include "capture/views/RecordingIndicatorPreview.h"
#include "platform/UserDefaults.h"
#include "settings/LocalSettingsModel.h"
#include "settings/SettingsRowStore.h"
#include "storage/DatabaseManager.h"
#include "support/FakeAudioDeviceList.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

struct AudioSettingsFixture : ::testing::Test {
    TestServices services_{AppServices::Layer::storage};
    UserDefaults& defaults = UserDefaults::shared();
    SettingsRowStore& row = services_.settingsRow();
    SqlProbe sql{services_.database().db()};

    // These records are declared before model because its callbacks write into them, so they exist
    // for as long as it does.
    QList<AudioProcessing> applied;
    // An entry without a value means that the callback was called with no particular device. An
    // empty list means that it was not called at all.
    QList<std::optional<QString>> inputs;
    std::optional<ModelLanguageSupport> selected;

    LocalSettingsModel model{
        defaults, row,
        LocalSettingsModel::DeviceSide{[this](const AudioProcessing& processing) { applied << processing; },
                                       [this](const std::optional<QString>& device) { inputs << device; }},
        [this] { return selected; }};

    // Delivers events that are already posted, so that work waiting in the queue is done before a
    // test reads the row. It does not wait for anything that starts later.
    static void settle() { QCoreApplication::sendPostedEvents(); }
};

// The row and the processing hold the sensitivity as a fraction and the model as a percentage:
// 0.35 is read as 35 and applied as 0.35 again. Scaling twice on the way would show up as 3500 or
// 0.0035.
TEST_F(AudioSettingsFixture, TheRowIsReadBeforeAnythingIsSavedAndTheSensitivityIsScaledOnce) {
    // The row is written behind the model's back, before appear() reads it, as if an earlier run
    // had left it there.
    ASSERT_TRUE(sql.exec("INSERT INTO local_settings (id, input_mode, enable_vad, vad_sensitivity, "
                         "noise_suppression_enabled, noise_suppression_strength, input_gain, use_mono) "
                         "VALUES (1, 'device_usb', 1, 0.35, 1, 'strong', -3.5, 0)"));
    model.appear();
    settle();

    EXPECT_EQ(model.vadSensitivity(), 35.0);
    EXPECT_EQ(LocalSettingsModel::sensitivityText(model.vadSensitivity()), "35%");
    EXPECT_EQ(model.inputMode(), "device_usb");
    ASSERT_FALSE(applied.isEmpty());
    EXPECT_FLOAT_EQ(applied.last().vadSensitivity, 0.35f);
    EXPECT_FLOAT_EQ(applied.last().noiseSuppressionStrength, 0.8f);
    EXPECT_FLOAT_EQ(applied.last().inputGain, -3.5f);
    EXPECT_FALSE(applied.last().useMono);
    // The prefix "device_" belongs to the stored mode only, and the device side gets the bare id
    // "usb".
    EXPECT_EQ(inputs.last(), std::optional<QString>("usb"));
    // The saves that followed wrote back what was read, not the defaults.
    const AudioSettings stored = *row.getAudioSettings();
    EXPECT_DOUBLE_EQ(stored.vadSensitivity, 35.0);
    EXPECT_EQ(stored.inputMode, "device_usb");
    EXPECT_TRUE(stored.vadEnabled);
    // getAudioSettings() gives the percentage 35, so the column is read directly to see that the
    // fraction 0.35 was written back.
    EXPECT_DOUBLE_EQ(sql.value("SELECT vad_sensitivity FROM local_settings WHERE id = 1").toDouble(), 0.35);
}

TEST_F(AudioSettingsFixture, EachChangeActsWhereItBelongsAndIsSaved) {
    model.appear();
    settle();
    // appear() applies the stored settings itself, so the changes are counted from here: each of
    // the two setters adds one.
    const qsizetype before = applied.size();
    model.setVadSensitivity(70);
    model.setNoiseSuppressionStrength("light");
    settle();
    EXPECT_EQ(applied.size(), before + 2);
    EXPECT_FLOAT_EQ(applied.last().vadSensitivity, 0.7f);
    EXPECT_FLOAT_EQ(applied.last().noiseSuppressionStrength, 0.3f);
    EXPECT_DOUBLE_EQ(row.getAudioSettings()->vadSensitivity, 70.0);

    // The style is only stored for the indicator; nothing is applied or saved for it.
    model.setIndicatorStyle("meter");
    settle();
    // The count stays at two changes, so choosing a style does not run the sound processing again.
    EXPECT_EQ(applied.size(), before + 2);
    EXPECT_EQ(defaults.stringValue("localRecording.indicatorStyle"), "meter");

    // Setting a value it already holds does nothing.
    model.setVadSensitivity(70);
    EXPECT_EQ(applied.size(), before + 2);
}

TEST_F(AudioSettingsFixture, InputModesAndStrengthsMapAsTheManagerExpects) {
    // The two levels of optional separate two outcomes: an outer nullopt means that the callback
    // must stay silent, an inner one that it is called with no device.
    const QList<std::pair<QString, std::optional<std::optional<QString>>>> modes{
        {"builtIn", std::optional<QString>()},
        {"device_alsa_input.usb-mic", std::optional<QString>("alsa_input.usb-mic")},
        {"systemDefault", std::optional<QString>()},
        {"somethingElse", std::nullopt}, // the manager is left alone
    };
    for (const auto& [mode, expected] : modes) {
        // Cleared for each mode, so that an entry left by the previous one cannot pass for this
        // one's.
        inputs.clear();
        model.setInputMode(mode);
        if (expected)
            EXPECT_EQ(inputs, QList<std::optional<QString>>{*expected}) << mode.toStdString();
        else
            EXPECT_TRUE(inputs.isEmpty()) << mode.toStdString();
    }
    settle();
    EXPECT_EQ(row.getAudioSettings()->inputMode, "somethingElse"); // still saved

    // The names are compared exactly: "Strong" with a capital is unknown and falls back to 0.5,
    // the level of "medium", not to 0.8.
    for (const auto& [strength, level] : QList<std::pair<QString, float>>{
             {"light", 0.3f}, {"medium", 0.5f}, {"strong", 0.8f}, {"Strong", 0.5f}})
        EXPECT_FLOAT_EQ(LocalSettingsModel::strengthLevel(strength), level) << strength.toStdString();
}

// A language stays if the model lists it or lists "all"; otherwise English takes its place, even
// where the model does not list English: "it" with {"de", "fr"} gives "en". Translation goes off
// only for the English-only model. A changed model resets the language even if it supports it, as
// with "de" in the seventh case, but leaves translation on.
TEST_F(AudioSettingsFixture, LanguageSettingsAreCheckedAgainstTheModel) {
    struct Case {
        QString language;
        bool translate;
        ModelLanguageSupport model;
        bool modelChanged;
        QString expectedLanguage;
        bool expectedTranslate;
    };
    const ModelLanguageSupport everything{true, true, {"all"}};
    const ModelLanguageSupport englishOnly{false, false, {"en"}};
    const ModelLanguageSupport germanAndFrench{true, true, {"de", "fr"}};
    const QList<Case> cases{
        {"de", true, everything, false, "de", true},
        {"de", true, englishOnly, false, "en", false},
        {"auto", false, everything, false, "auto", false},
        {"auto", false, englishOnly, false, "en", false},
        {"fr", false, germanAndFrench, false, "fr", false},
        {"it", false, germanAndFrench, false, "en", false},
        {"de", false, germanAndFrench, true, "en", false}, // a new model starts in English
        {"auto", true, everything, true, "en", true},
    };
    for (const Case& c : cases) {
        model.setSelectedLanguage(c.language);
        model.setTranslateToEnglish(c.translate);
        // Both values are set before the check, which corrects them together. The row is compared
        // as well, so the corrected pair has to be saved and not only shown.
        model.validateLanguageSettings(c.model, c.modelChanged);
        settle();
        EXPECT_EQ(model.selectedLanguage(), c.expectedLanguage) << c.language.toStdString();
        EXPECT_EQ(model.translateToEnglish(), c.expectedTranslate) << c.language.toStdString();
        EXPECT_EQ(*row.getLanguageSettings(), (LanguageSettings{c.expectedLanguage, c.expectedTranslate}));
    }
    // A change to no model checks nothing.
    model.setSelectedLanguage("de");
    model.modelChanged(std::nullopt);
    EXPECT_EQ(model.selectedLanguage(), "de");
}

// Changes the settings first, so that a value that reset forgets stays visible. The model, the row
// and the two callbacks are then checked separately, since a reset could reach one and miss
// another.
TEST_F(AudioSettingsFixture, ResetRestoresEveryDefaultInAllThreePlaces) {
    model.setVadEnabled(true);
    model.setVadSensitivity(20);
    model.setInputGain(6.5);
    model.setUseMono(false);
    model.setInputMode("device_x");
    model.setIndicatorStyle("meter");
    model.setSelectedLanguage("de");
    model.setTranslateToEnglish(false);
    // The entries made by setInputMode("device_x") are dropped, so the last one checked below must
    // come from the reset itself.
    inputs.clear();

    model.resetToDefaults();
    settle();
    EXPECT_EQ(model.audioSettings(), (AudioSettings{.vadEnabled = false}));
    EXPECT_EQ(*row.getAudioSettings(), (AudioSettings{.vadEnabled = false}));
    EXPECT_EQ(*row.getLanguageSettings(), (LanguageSettings{"en", true}));
    EXPECT_EQ(model.indicatorStyle(), "waveform");
    EXPECT_EQ(inputs.last(), std::optional<QString>());
    EXPECT_EQ(applied.last(), AudioProcessing{});
}

TEST(AudioSettingsTexts, SensitivityAndGainReadAsTheUserSeesThem) {
    // 37.5 reads as "37%", not "38%", while the computed value 0.35 * 100 must still read as 35.
    for (const auto& [percent, text] : QList<std::pair<double, QString>>{
             {50, "50%"}, {37.5, "37%"}, {0.35 * 100, "35%"}, {0, "0%"}, {100, "100%"}})
        EXPECT_EQ(LocalSettingsModel::sensitivityText(percent), text) << percent;
    // Zero carries a plus sign too, and -0.5 keeps its minus although its whole part is 0.
    for (const auto& [gain, text] : QList<std::pair<double, QString>>{
             {0, "+0.0 dB"}, {20, "+20.0 dB"}, {-3.5, "-3.5 dB"}, {-0.5, "-0.5 dB"}})
        EXPECT_EQ(LocalSettingsModel::gainText(gain), text) << gain;
}

// Joins the settings page's device side to a manager over a fake device list, so a choice can be
// followed until its device is unplugged.
TEST(AudioDeviceChoice, TheChosenSourceRecordsUntilItGoesAndTheDefaultTakesOver) {
    TestServices services{AppServices::Layer::platform};
    FakeAudioDeviceList list;
    list.devices = {{"builtin", "Built-in Audio", AudioInputDevice::Transport::builtIn, 48000, 2},
                    {"usb-mic", "USB Microphone", AudioInputDevice::Transport::usb, 48000, 1}};
    list.defaultId = "builtin";
    AudioDeviceManager devices(list, UserDefaults::shared());
    const LocalSettingsModel::DeviceSide side = LocalSettingsView::deviceSide(devices);

    side.applyInput(QString("usb-mic"));
    EXPECT_EQ(devices.recordingDeviceId(), "usb-mic");
    // The choice outlives the process: a new manager reads it back.
    EXPECT_EQ(AudioDeviceManager(list, UserDefaults::shared()).recordingDeviceId(), "usb-mic");

    // The list now holds the built-in device only, as after pulling out the microphone. The posted
    // events have to be delivered before the manager is asked again.
    list.change({list.devices.first()}, "builtin");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(devices.recordingDeviceId(), ""); // gone: the system default records

    // No device means following the system default, which the manager reports as an empty
    // recording id together with its own input mode.
    side.applyInput(std::nullopt);
    EXPECT_EQ(devices.recordingDeviceId(), "");
    EXPECT_EQ(devices.inputMode(), AudioInputMode::systemDefault);

    side.applyProcessing(AudioProcessing{.vadEnabled = true, .vadSensitivity = 0.35f});
    EXPECT_EQ(devices.processing(), (AudioProcessing{.vadEnabled = true, .vadSensitivity = 0.35f}));
}

TEST(IndicatorPreview, SizesLevelsAndColoursFollowTheirFormulas) {
    using Preview = RecordingIndicatorPreview;
    EXPECT_EQ(Preview::frameFor("small"), (Preview::Frame{0.5, 200, 60}));
    EXPECT_EQ(Preview::frameFor("large"), (Preview::Frame{1.0, 360, 100}));
    // An unknown or empty size gets the medium frame, so a bad stored value still gives a usable
    // preview.
    for (const char* other : {"medium", "tiny", ""})
        EXPECT_EQ(Preview::frameFor(other), (Preview::Frame{0.8, 280, 80})) << other;

    for (double t = 0; t < 6; t += 0.05) {
        // Numbers of this size are 128 apart in float, so the steps of 0.05 exist only as long as
        // the time is a double. The small tolerance allows for float rounding at both ends of the
        // range.
        const float level = Preview::simulatedLevel(1.8e9 + t);
        EXPECT_GE(level, 0.15f - 1e-6f);
        EXPECT_LE(level, 0.35f + 1e-6f);
        EXPECT_GE(Preview::pulseIntensity(t), 0.0);
        EXPECT_LE(Preview::pulseIntensity(t), 1.0);
    }

    // Level 0 still gives an amplitude of 4, and even a level below zero keeps 2, so the wave does
    // not go flat for either.
    EXPECT_DOUBLE_EQ(Preview::waveAmplitude(0, true), 4);
    EXPECT_NEAR(Preview::waveAmplitude(0.15f, true), 9.26, 0.01);
    EXPECT_DOUBLE_EQ(Preview::waveAmplitude(0.26f, true), 12);
    EXPECT_DOUBLE_EQ(Preview::waveAmplitude(0.3f, false), 8);
    EXPECT_DOUBLE_EQ(Preview::waveAmplitude(-0.5f, true), 2);

    struct Meter {
        float level;
        bool animating;
        double fraction;
        QColor color;
    };
    // The fraction is 3.6 times the level, up to 1: 0.25 gives 0.9, and 0.3 would give 1.08 and is
    // held at 1.0. The colour follows the fraction, with green at 0.36, yellow at 0.72 and red at
    // 0.9. Without animation the meter is empty and green, whatever 0.3 would have given.
    for (const Meter& m : QList<Meter>{{0.1f, true, 0.36, Qt::green},
                                       {0.2f, true, 0.72, Qt::yellow},
                                       {0.25f, true, 0.9, Qt::red},
                                       {0.3f, true, 1.0, Qt::red},
                                       {0.5f, true, 1.0, Qt::red},
                                       {0.3f, false, 0.0, Qt::green}}) {
        EXPECT_NEAR(Preview::meterFraction(m.level, m.animating), m.fraction, 1e-6) << m.level;
        EXPECT_EQ(Preview::meterColor(m.level, m.animating), m.color) << m.level;
    }
    EXPECT_EQ(Preview::dotColor(0), QColor::fromRgbF(0.6f, 0.2f, 0.2f));
    EXPECT_EQ(Preview::dotColor(1), QColor::fromRgbF(1, 0, 0));

    // On a canvas 10 high wave 1 stays within the cap of 4 points even at amplitude 12.
    const QPainterPath path = Preview::wavePath(QSizeF(60, 10), 0.3, 12, 0, 0.75);
    EXPECT_EQ(path.elementCount(), 1 + 200 + 1); // the start, x = 0 … 59.7, and x = 60
    EXPECT_LE(path.boundingRect().top(), 5);
    EXPECT_GE(path.boundingRect().top(), 5 - 4 * 1.4 - 1e-9);
    EXPECT_LE(path.boundingRect().bottom(), 5 + 4 * 1.4 + 1e-9);
}

TEST(IndicatorPreview, AnimatesOnlyWhileShown) {
    RecordingIndicatorPreview preview("meter", "large");
    EXPECT_EQ(preview.size(), QSize(360, 100));
    EXPECT_FALSE(preview.isTimerRunning());
    // Before the first show the level is 0.5, whereas hiding sets it to 0, so the two idle states
    // differ.
    EXPECT_EQ(preview.level(), 0.5f);
    preview.show();
    EXPECT_TRUE(preview.isTimerRunning());
    EXPECT_TRUE(preview.isAnimating());
    preview.hide();
    EXPECT_FALSE(preview.isTimerRunning());
    EXPECT_EQ(preview.level(), 0.0f);
}

} // namespace
