/*
 * Keeps the audio and language settings in the user defaults and passes changes on to the device
 * callbacks and the settings row. A setter compares with the stored value, store() writes it, and
 * the change handler then applies it and marks a row save as pending. Row saves wait for the next
 * turn of the event loop, so a burst of changes costs one write; flush() performs them earlier.
 * appear() runs the other way, from the row into the defaults, and then pushes the result to the
 * device.
 */
#include "settings/LocalSettingsModel.h"

#include "platform/UserDefaults.h"
#include "settings/SettingsRowStore.h"

#include <QTimer>

#include <cmath>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

LocalSettingsModel::LocalSettingsModel(UserDefaults& defaults, SettingsRowStore& store, DeviceSide device,
                                       std::function<std::optional<ModelLanguageSupport>()> selectedModel,
                                       QObject* parent)
    : QObject(parent), defaults_(defaults), store_(store), device_(std::move(device)),
      selectedModel_(std::move(selectedModel)) {}

// The save timers are bound to this object and die with it, so pending changes must be written
// here. The defaults and the row store therefore have to outlive the model.
LocalSettingsModel::~LocalSettingsModel() {
    flush();
}

// Like the other getters, this reads the defaults on each call and keeps no copy; the second
// argument answers for a key that was never set.
QString LocalSettingsModel::inputMode() const {
    return defaults_.stringValue(key(inputModeKey), QStringLiteral("systemDefault"));
}
bool LocalSettingsModel::vadEnabled() const {
    return defaults_.boolValue(key(vadEnabledKey), false);
}
double LocalSettingsModel::vadSensitivity() const {
    return defaults_.doubleValue(key(vadSensitivityKey), 50.0);
}
bool LocalSettingsModel::noiseSuppressionEnabled() const {
    return defaults_.boolValue(key(noiseSuppressionEnabledKey), false);
}
QString LocalSettingsModel::noiseSuppressionStrength() const {
    return defaults_.stringValue(key(noiseSuppressionStrengthKey), QStringLiteral("medium"));
}
int LocalSettingsModel::sampleRate() const {
    return defaults_.intValue(key(sampleRateKey), 16000);
}
double LocalSettingsModel::inputGain() const {
    return defaults_.doubleValue(key(inputGainKey), 0.0);
}
bool LocalSettingsModel::useMono() const {
    return defaults_.boolValue(key(useMonoKey), true);
}
QString LocalSettingsModel::indicatorStyle() const {
    return defaults_.stringValue(key(indicatorStyleKey), QStringLiteral("waveform"));
}
QString LocalSettingsModel::selectedLanguage() const {
    return defaults_.stringValue(key(languageKey), QStringLiteral("en"));
}
bool LocalSettingsModel::translateToEnglish() const {
    return defaults_.boolValue(key(translateKey), true);
}

// The value has to be written before onChange runs, because the handlers read it back from the
// defaults rather than receive it. changed() comes last, when the device has been told and the
// save is scheduled.
void LocalSettingsModel::store(const char* name, const QVariant& value,
                               void (LocalSettingsModel::*onChange)()) {
    // Callers store only real changes, so each one acts as a control's change handler would.
    defaults_.setValue(key(name), value);
    // Null for values that neither the device nor a row save has to hear about.
    if (onChange)
        (this->*onChange)();
    Q_EMIT changed();
}

void LocalSettingsModel::setInputMode(const QString& mode) {
    if (mode != inputMode())
        store(inputModeKey, mode, &LocalSettingsModel::applyInputMode);
}
void LocalSettingsModel::setVadEnabled(bool on) {
    if (on != vadEnabled())
        store(vadEnabledKey, on, &LocalSettingsModel::applyAudioSettings);
}
void LocalSettingsModel::setVadSensitivity(double percent) {
    if (percent != vadSensitivity())
        store(vadSensitivityKey, percent, &LocalSettingsModel::applyAudioSettings);
}
void LocalSettingsModel::setNoiseSuppressionEnabled(bool on) {
    if (on != noiseSuppressionEnabled())
        store(noiseSuppressionEnabledKey, on, &LocalSettingsModel::applyAudioSettings);
}
void LocalSettingsModel::setNoiseSuppressionStrength(const QString& strength) {
    if (strength != noiseSuppressionStrength())
        store(noiseSuppressionStrengthKey, strength, &LocalSettingsModel::applyAudioSettings);
}
void LocalSettingsModel::setInputGain(double decibels) {
    if (decibels != inputGain())
        store(inputGainKey, decibels, &LocalSettingsModel::applyAudioSettings);
}
void LocalSettingsModel::setUseMono(bool on) {
    if (on != useMono())
        store(useMonoKey, on, &LocalSettingsModel::applyAudioSettings);
}
// The style is not part of AudioSettings, so there is no row to save and the handler is null.
void LocalSettingsModel::setIndicatorStyle(const QString& style) {
    if (style != indicatorStyle())
        store(indicatorStyleKey, style, nullptr);
}
// Language and translation share a save of their own, separate from the audio values.
void LocalSettingsModel::setSelectedLanguage(const QString& language) {
    if (language != selectedLanguage())
        store(languageKey, language, &LocalSettingsModel::scheduleLanguageSave);
}
void LocalSettingsModel::setTranslateToEnglish(bool on) {
    if (on != translateToEnglish())
        store(translateKey, on, &LocalSettingsModel::scheduleLanguageSave);
}

// Without an audio row the language settings are not read either, and the values in the defaults
// stand. The two calls at the end then schedule a save that writes them to the row.
void LocalSettingsModel::appear() {
    // The row first: it holds what the user chose last, also when the defaults file was lost.
    if (const auto audio = store_.getAudioSettings(); audio) {
        applyLoadedAudioSettings(*audio);
        if (const auto language = store_.getLanguageSettings(); language) {
            setSelectedLanguage(language->language);
            setTranslateToEnglish(language->translateToEnglish);
            // An empty callback counts as no selected model, and the loaded language is then kept
            // unchecked. Passing false keeps a language the model supports.
            if (const auto model = selectedModel_ ? selectedModel_() : std::nullopt)
                validateLanguageSettings(*model, false);
        }
    }
    // Called even when the row changed nothing: the setters skip equal values, so the device might
    // otherwise never receive the current ones.
    applyAudioSettings();
    applyInputMode();
}

// Marks the audio values as pending so that flush() writes them even without a change. The
// language is written only if a save of it was already waiting.
void LocalSettingsModel::disappear() {
    scheduleSave();
    flush();
}

// The setters schedule a save but do not perform it, so the row cannot be overwritten with a
// half-loaded mixture. Each value that differs reaches the device through its handler.
void LocalSettingsModel::applyLoadedAudioSettings(const AudioSettings& settings) {
    setInputMode(settings.inputMode);
    // The ID has no key in the defaults; this member carries it from the loaded row back into the
    // next save.
    selectedDeviceID_ = settings.selectedDeviceID;
    setVadEnabled(settings.vadEnabled);
    setVadSensitivity(settings.vadSensitivity);
    setNoiseSuppressionEnabled(settings.noiseSuppressionEnabled);
    setNoiseSuppressionStrength(settings.noiseSuppressionStrength);
    // The rate has no setter and no place in AudioProcessing, so it is stored without a handler.
    if (settings.sampleRate != sampleRate())
        store(sampleRateKey, settings.sampleRate, nullptr);
    setInputGain(settings.inputGain);
    setUseMono(settings.useMono);
}

// "medium" and any unknown word give the middle level, 0.5.
float LocalSettingsModel::strengthLevel(const QString& strength) {
    if (strength == QLatin1String("light"))
        return 0.3f;
    if (strength == QLatin1String("strong"))
        return 0.8f;
    return 0.5f;
}

// Static, so it works from the defaults alone without a model. The fallbacks repeat those of the
// getters and must be changed together with them. The sensitivity turns from percent into a
// fraction: 50.0 becomes 0.5.
AudioProcessing LocalSettingsModel::storedProcessing(const UserDefaults& defaults) {
    return AudioProcessing{
        .vadEnabled = defaults.boolValue(key(vadEnabledKey), false),
        .vadSensitivity = float(defaults.doubleValue(key(vadSensitivityKey), 50.0) / 100.0),
        .noiseSuppressionEnabled = defaults.boolValue(key(noiseSuppressionEnabledKey), false),
        .noiseSuppressionStrength =
            strengthLevel(defaults.stringValue(key(noiseSuppressionStrengthKey), QStringLiteral("medium"))),
        .inputGain = float(defaults.doubleValue(key(inputGainKey), 0.0)),
        .useMono = defaults.boolValue(key(useMonoKey), true),
        .voiceActivityLevel = 0.0f,
        .silenceFrameCount = 0,
    };
}

void LocalSettingsModel::applyAudioSettings() {
    if (device_.applyProcessing)
        device_.applyProcessing(storedProcessing(defaults_));
    scheduleSave();
}

// "device_42" gives "42", while "builtIn" gives none. The bare prefix gives an empty string, which
// is not the same as none.
std::optional<QString> LocalSettingsModel::deviceOf(const QString& mode) {
    if (!mode.startsWith(QLatin1String(devicePrefix)))
        return std::nullopt;
    return mode.mid(int(qstrlen(devicePrefix)));
}

QString LocalSettingsModel::inputModeFor(const QString& deviceId) {
    return QLatin1String(devicePrefix) + deviceId;
}

// Both "systemDefault" and "builtIn" select no particular device. A mode that is neither of these
// nor prefixed leaves the device's input as it was, but the save is scheduled all the same.
void LocalSettingsModel::applyInputMode() {
    const QString mode = inputMode();
    if (device_.applyInput) {
        if (mode == QLatin1String("systemDefault") || mode == QLatin1String("builtIn"))
            device_.applyInput(std::nullopt);
        else if (const auto device = deviceOf(mode))
            device_.applyInput(*device);
    }
    scheduleSave();
}

// Brings the language settings within what the model can do, falling back to "en". Translation is
// checked first because the language checks below return early.
void LocalSettingsModel::validateLanguageSettings(const ModelLanguageSupport& model, bool modelChanged) {
    if (!model.supportsTranslation && translateToEnglish())
        setTranslateToEnglish(false);
    const QString language = selectedLanguage();
    // A new model resets the language even if it supports the old one: "de" becomes "en" although
    // "de" is listed.
    if (modelChanged && language != QLatin1String("en")) {
        setSelectedLanguage(QStringLiteral("en"));
        return;
    }
    // "auto" is judged by the detection flag alone; the language list is not consulted for it.
    if (language == QLatin1String("auto")) {
        if (!model.supportsAutoDetect)
            setSelectedLanguage(QStringLiteral("en"));
        return;
    }
    if (model.supportedLanguages.contains(QStringLiteral("all")) ||
        model.supportedLanguages.contains(language))
        return;
    // Does nothing when the language is already "en", hence the explicit save below.
    setSelectedLanguage(QStringLiteral("en"));
    // "en" that the model does not list is saved again all the same.
    scheduleLanguageSave();
}

// With no model selected there is nothing to check against, so the settings stay.
void LocalSettingsModel::modelChanged(const std::optional<ModelLanguageSupport>& model) {
    if (model)
        validateLanguageSettings(*model, true);
}

void LocalSettingsModel::resetToDefaults() {
    setSelectedLanguage(QStringLiteral("en"));
    setTranslateToEnglish(true);
    setInputMode(QStringLiteral("systemDefault"));
    setVadEnabled(false);
    setVadSensitivity(50.0);
    setNoiseSuppressionEnabled(false);
    setNoiseSuppressionStrength(QStringLiteral("medium"));
    if (sampleRate() != 16000)
        store(sampleRateKey, 16000, nullptr);
    setInputGain(0.0);
    setUseMono(true);
    setIndicatorStyle(QStringLiteral("waveform"));
    // setInputMode() skips the device when the mode was already "systemDefault", so the input is
    // reset here in any case.
    if (device_.applyInput)
        device_.applyInput(std::nullopt);
    // Sends the processing values and schedules the row save even if every setter above found its
    // default in place.
    applyAudioSettings();
    scheduleLanguageSave();
}

AudioSettings LocalSettingsModel::audioSettings() const {
    return AudioSettings{
        .inputMode = inputMode(),
        .selectedDeviceID = selectedDeviceID_,
        .vadEnabled = vadEnabled(),
        .vadSensitivity = vadSensitivity(),
        .noiseSuppressionEnabled = noiseSuppressionEnabled(),
        .noiseSuppressionStrength = noiseSuppressionStrength(),
        .sampleRate = sampleRate(),
        .inputGain = inputGain(),
        .useMono = useMono(),
    };
}

// The flag marks both a waiting timer and unsaved values, so further calls before the save add no
// second timer.
void LocalSettingsModel::scheduleSave() {
    if (savePending_)
        return;
    savePending_ = true;
    // Several changes of one event write the row once, with the values of when it runs.
    QTimer::singleShot(0, this, [this] { saveSettings(); });
}

void LocalSettingsModel::scheduleLanguageSave() {
    if (languageSavePending_)
        return;
    languageSavePending_ = true;
    QTimer::singleShot(0, this, [this] { saveLanguageSettings(); });
}

// A timer that fires after flush() finds the flag cleared and writes nothing.
void LocalSettingsModel::saveSettings() {
    if (!savePending_)
        return;
    savePending_ = false;
    (void)store_.saveAudioSettings(audioSettings()); // a failure keeps the values the controls show
}

void LocalSettingsModel::saveLanguageSettings() {
    if (!languageSavePending_)
        return;
    languageSavePending_ = false;
    (void)store_.saveLanguageSettings(selectedLanguage(), translateToEnglish());
}

// Writes only what is pending; calling it twice in a row costs no second write.
void LocalSettingsModel::flush() {
    saveSettings();
    saveLanguageSettings();
}

// Rounds down, so 49.9 shows as "49%". A stored 0.29 times 100 gives 28.999999999999996, which the
// small addition lifts to "29%". NaN and infinity are caught first because they have no integer
// value.
QString LocalSettingsModel::sensitivityText(double percent) {
    if (!std::isfinite(percent))
        return QStringLiteral("0%");
    // A fraction read back from the row may land a hair under the whole number it stands for.
    return QString::number(qint64(std::floor(percent + 1e-9))) + QLatin1Char('%');
}

// Zero counts as positive and shows as "+0.0 dB"; negative numbers bring their own sign.
QString LocalSettingsModel::gainText(double decibels) {
    return (decibels >= 0 ? QStringLiteral("+") : QString()) + QString::number(decibels, 'f', 1) +
           QStringLiteral(" dB");
}
