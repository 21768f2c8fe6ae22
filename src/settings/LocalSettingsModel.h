#pragma once

#include "settings/AudioProcessing.h"
#include "settings/AudioSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SettingsRowStore;
class UserDefaults;

// What the language check needs to know of the selected speech model.
struct ModelLanguageSupport {
    bool supportsTranslation = false;
    bool supportsAutoDetect = false;
    QStringList supportedLanguages; // "all" stands for every language

    bool operator==(const ModelLanguageSupport&) const = default;
};

// The audio page's state and the logic behind it. The settings live in three places kept in step: the
// user defaults (the working copy the controls show), row 1 of local_settings, and the device manager,
// which gets the processing values and the input device. Every change is stored at once.
class LocalSettingsModel : public QObject {
    Q_OBJECT
public:
    static constexpr auto inputModeKey = "audio.inputMode";
    static constexpr auto vadEnabledKey = "audio.vadEnabled";
    static constexpr auto vadSensitivityKey = "audio.vadSensitivity";
    static constexpr auto noiseSuppressionEnabledKey = "audio.noiseSuppressionEnabled";
    static constexpr auto noiseSuppressionStrengthKey = "audio.noiseSuppressionStrength";
    static constexpr auto sampleRateKey = "audio.sampleRate";
    static constexpr auto inputGainKey = "audio.inputGain";
    static constexpr auto useMonoKey = "audio.useMono";
    static constexpr auto indicatorStyleKey = "localRecording.indicatorStyle";
    static constexpr auto languageKey = "localTranscription.language";
    static constexpr auto translateKey = "localTranscription.translateToEnglish";
    static constexpr auto devicePrefix = "device_";

    // The device manager's side: processing values, and the input (none: the system default).
    struct DeviceSide {
        std::function<void(const AudioProcessing&)> applyProcessing;
        std::function<void(const std::optional<QString>& deviceId)> applyInput;
    };

    LocalSettingsModel(UserDefaults& defaults, SettingsRowStore& store, DeviceSide device,
                       std::function<std::optional<ModelLanguageSupport>()> selectedModel,
                       QObject* parent = nullptr);
    ~LocalSettingsModel() override;

    QString inputMode() const;
    bool vadEnabled() const;
    double vadSensitivity() const; // percent
    bool noiseSuppressionEnabled() const;
    QString noiseSuppressionStrength() const;
    int sampleRate() const;
    double inputGain() const;
    bool useMono() const;
    QString indicatorStyle() const;
    QString selectedLanguage() const;
    bool translateToEnglish() const;
    std::optional<std::uint32_t> selectedDeviceID() const { return selectedDeviceID_; }

    // Each setter stores the value; a real change applies it where it acts and saves the row.
    void setInputMode(const QString& mode);
    void setVadEnabled(bool on);
    void setVadSensitivity(double percent);
    void setNoiseSuppressionEnabled(bool on);
    void setNoiseSuppressionStrength(const QString& strength);
    void setInputGain(double decibels);
    void setUseMono(bool on);
    void setIndicatorStyle(const QString& style); // the indicator reads it; nothing else happens
    void setSelectedLanguage(const QString& language);
    void setTranslateToEnglish(bool on);

    // The page came on screen: the row is read first, so that no save overwrites it unread, then the
    // values are applied to the device manager.
    void appear();
    void disappear();
    void resetToDefaults();
    // The selected model changed to model.
    void modelChanged(const std::optional<ModelLanguageSupport>& model);
    void validateLanguageSettings(const ModelLanguageSupport& model, bool modelChanged);

    void applyAudioSettings();
    void applyInputMode();
    // Saves pending changes now rather than from the event loop.
    void flush();

    AudioSettings audioSettings() const;

    static float strengthLevel(const QString& strength);
    // The processing values as the stored settings give them (what a recording uses before the page opens).
    static AudioProcessing storedProcessing(const UserDefaults& defaults);
    static QString sensitivityText(double percent);
    static QString gainText(double decibels);
    // The device an input-mode value names, if it names one.
    static std::optional<QString> deviceOf(const QString& inputMode);
    static QString inputModeFor(const QString& deviceId);

Q_SIGNALS:
    // A value changed; the page redraws.
    void changed();

private:
    void store(const char* key, const QVariant& value, void (LocalSettingsModel::*onChange)());
    void scheduleSave();
    void scheduleLanguageSave();
    void saveSettings();
    void saveLanguageSettings();
    void applyLoadedAudioSettings(const AudioSettings& settings);

    UserDefaults& defaults_;
    SettingsRowStore& store_;
    DeviceSide device_;
    std::function<std::optional<ModelLanguageSupport>()> selectedModel_;
    std::optional<std::uint32_t> selectedDeviceID_;
    bool savePending_ = false;
    bool languageSavePending_ = false;
};
