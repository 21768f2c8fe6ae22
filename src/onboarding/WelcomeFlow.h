#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AudioDeviceList;
class QFileSystemWatcher;
class ModelDownloader;
class ModelSources;
struct Notification;
class PermissionService;

// The state and steps of the first-run welcome window: the microphone, then the permission to paste, then a
// local speech model on disk (downloading the catalogue's default when none is). Completion is reported
// once, when all three are in place. Timers and observers belong to the flow and end with it.
class WelcomeFlow : public QObject {
    Q_OBJECT
public:
    enum class PermissionStatus { pending, requesting, granted, denied, requiresManualSetup, unavailable };
    enum class ModelDownloadStatus { failed, pending, downloading, completed };
    enum class ButtonState { ready, requesting, partial, complete };

    static constexpr int permissionsDelayMs = 400;
    static constexpr int modelCheckDelayMs = 500;
    static constexpr int completionDelayMs = 1000;

    struct Services {
        PermissionService& permissions;
        ModelDownloader& downloader;
        const ModelSources& sources;
        AudioDeviceList* devices = nullptr; // a change of the inputs refreshes the permissions
        std::function<bool()> readAutoUpdates;
        std::function<void(bool)> writeAutoUpdates;
        std::function<QString()> modelsFolder; // read at every presence check
        QString homeModelsFolder;
        // A session where nothing can allow pasting: that step is skipped instead of asked for.
        bool accessibilityUnavailable = false;
        // A build without an update feed: new versions come through the package manager.
        bool updatesThroughPackageManager = false;
        // Makes an installed local model the selected one; false when none can be. Unset: files alone count.
        std::function<bool()> selectLocalModel;
        // Set where the desktop itself asks whether the program may type and bind its shortcuts (its
        // portal): the permission step asks through it, and only its answer grants the step. The answer
        // is nothing when allowed, else the refusal in words.
        std::function<void(std::function<void(std::optional<QString>)>)> askDesktopConsent;
    };

    WelcomeFlow(Services services, std::function<void()> onComplete, QObject* parent = nullptr);
    ~WelcomeFlow() override;

    PermissionStatus microphoneStatus() const { return microphoneStatus_; }
    PermissionStatus accessibilityStatus() const { return accessibilityStatus_; }
    ModelDownloadStatus modelDownloadStatus() const { return modelDownloadStatus_; }
    // The fraction received, in [0, 1]; nothing while the size of the download is unknown.
    std::optional<double> downloadProgress() const { return downloadProgress_; }
    ButtonState buttonState() const { return buttonState_; }
    // Why the last download failed, in the words of its cause; empty unless failed.
    QString failureReason() const { return failureReason_; }
    bool desktopAsksConsent() const { return bool(services_.askDesktopConsent); }
    // What the desktop refused and what to do, while the permission step is denied.
    QString consentRefusal() const { return consentRefusal_; }
    QString modelsFolder() const { return services_.modelsFolder ? services_.modelsFolder() : QString(); }
    bool autoUpdatesEnabled() const { return autoUpdatesEnabled_; }
    // What the automatic-updates switch does, in the words of the Updates page.
    QString autoUpdatesText() const;
    bool isVisible() const { return isVisible_; }
    bool permissionsVisible() const { return permissionsVisible_; }

    void handleAppear();
    // The window shows or hides the flow: the inputs are watched for a new microphone only while shown.
    void setShown(bool shown);
    // On every activation of the program and every change of the audio inputs. Only ever raises a status.
    void refreshPermissions();
    void handlePrimaryAction();
    void handleAutoUpdatesChange(bool on);
    void checkExistingModel();
    void startDefaultModelDownload();

    // What the primary button says and shows for a state.
    struct ButtonLook {
        QString title;
        QString icon; // empty: none
    };
    static ButtonLook buttonLook(ButtonState button, PermissionStatus microphone,
                                 PermissionStatus accessibility, ModelDownloadStatus model,
                                 bool desktopAsks = false);
    bool isPrimaryEnabled() const;
    // The whole percent shown for a fraction; nothing for an unknown or non-finite one.
    static std::optional<int> percentage(std::optional<double> progress);
    // A progress report as the downloader sends it, as a fraction to show.
    static std::optional<double> fractionOf(double progress, qint64 totalBytes);
    // Any local speech model on disk that an engine of this system runs.
    static bool isModelPresent(const ModelSources& sources, const QString& modelsFolder,
                               const QString& homeModelsFolder);
    // The file names in the models folder that count as a model, the default first.
    QStringList acceptedFileNames() const;
    static QString defaultModelId();

Q_SIGNALS:
    void changed();

private:
    void requestMicrophoneAccess();
    void requestAccessibilityAccess();
    void checkCompletion();
    void markModelReady();
    bool takeModelOnDisk();
    void modelArrived();
    void fail(const QString& reason);
    void watchModelsFolder(bool watch);
    void finish();
    bool accessibilityDone() const;
    void handleDownloadProgress(const Notification& notification);
    void handleDownloadCompleted(const Notification& notification);
    void handleDownloadFailed(const Notification& notification);

    Services services_;
    std::function<void()> onComplete_;
    PermissionStatus microphoneStatus_ = PermissionStatus::pending;
    PermissionStatus accessibilityStatus_ = PermissionStatus::pending;
    ModelDownloadStatus modelDownloadStatus_ = ModelDownloadStatus::pending;
    std::optional<double> downloadProgress_ = 0.0;
    ButtonState buttonState_ = ButtonState::ready;
    bool autoUpdatesEnabled_ = true;
    bool isVisible_ = false;
    bool permissionsVisible_ = false;
    bool appeared_ = false;
    bool watchingInputs_ = false;
    bool completionScheduled_ = false;
    bool finished_ = false;
    QString failureReason_;
    QString consentRefusal_;
    QFileSystemWatcher* folderWatch_ = nullptr;
};
