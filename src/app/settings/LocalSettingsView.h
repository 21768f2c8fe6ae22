#pragma once

#include "settings/LocalSettingsModel.h"

#include <QWidget>

#include <optional>

class AudioDeviceManager;
class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;
class RecordingIndicatorPreview;
class SettingsToggle;
class UnifiedModelManager;
struct UnifiedModel;

// The Audio page: the recording indicator's style with a live preview, the input device, voice activity
// detection, noise suppression, gain and mono, and the reset to defaults.
class LocalSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        UserDefaults& defaults;
        SettingsRowStore& store;
        AudioDeviceManager& devices;
        UnifiedModelManager& models;
    };

    explicit LocalSettingsView(Services services, QWidget* parent = nullptr);
    ~LocalSettingsView() override;

    LocalSettingsModel& model() { return model_; }
    QComboBox* inputPicker() const { return inputPicker_; }
    RecordingIndicatorPreview* preview() const { return preview_; }

    // Choosing a device makes it the manager's own choice, so the next recording opens it.
    static LocalSettingsModel::DeviceSide deviceSide(AudioDeviceManager& devices);
    static std::optional<ModelLanguageSupport> languageSupport(const std::optional<UnifiedModel>& model);

    // Asks before resetting; answered "Reset", resets.
    void requestReset();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillInputPicker();
    void refresh();

    Services services_;
    LocalSettingsModel model_;
    bool shown_ = false;
    QList<QAbstractButton*> styleOptions_;
    RecordingIndicatorPreview* preview_ = nullptr;
    QComboBox* inputPicker_ = nullptr;
    SettingsToggle* vad_ = nullptr;
    QWidget* sensitivityBox_ = nullptr;
    QLabel* sensitivityText_ = nullptr;
    QSlider* sensitivity_ = nullptr;
    SettingsToggle* noise_ = nullptr;
    QWidget* strengthBox_ = nullptr;
    QList<QAbstractButton*> strengths_;
    QLabel* gainText_ = nullptr;
    QSlider* gain_ = nullptr;
    SettingsToggle* mono_ = nullptr;
};
