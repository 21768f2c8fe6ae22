/*
 * Leads the user through three steps: the microphone, the permission to type into other
 * applications, and a local model on disk. Each step keeps its own status, which is moved on by
 * permission callbacks, download notifications or a fresh check, and changed() tells the window to
 * redraw. handleAppear starts the sequence, and the model step can begin downloading without a
 * press. Once all three steps are done, checkCompletion schedules finish, which reports completion
 * a single time.
 */
#include "onboarding/WelcomeFlow.h"

#include "capture/PermissionService.h"
#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "models/LocalEngineSupport.h"
#include "models/ModelDownloader.h"
#include "models/ModelFiles.h"
#include "models/UnifiedModelRegistry.h"
#include "models/WhisperModelCatalog.h"
#include "onboarding/OnboardingManager.h"
#include "platform/AudioDeviceList.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

WelcomeFlow::WelcomeFlow(Services services, std::function<void()> onComplete, QObject* parent)
    : QObject(parent), services_(std::move(services)), onComplete_(std::move(onComplete)) {
    // Set before anything else runs, so accessibilityDone is true from the start and this step is
    // never asked for.
    if (services_.accessibilityUnavailable)
        accessibilityStatus_ = PermissionStatus::unavailable;
    // Registered once; they end with the flow.
    NotificationCenter& center = NotificationCenter::shared();
    center.addObserver(Notifications::modelDownloadProgress, this,
                       [this](const Notification& n) { handleDownloadProgress(n); });
    center.addObserver(Notifications::modelDownloadCompleted, this,
                       [this](const Notification& n) { handleDownloadCompleted(n); });
    center.addObserver(Notifications::modelDownloadFailed, this,
                       [this](const Notification& n) { handleDownloadFailed(n); });
    // Permissions are often given in another window, so they are checked again each time the user
    // comes back to the program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshPermissions();
    });
    // A microphone plugged in while the window is open counts as the permission being given.
    if (services_.devices)
        connect(services_.devices, &AudioDeviceList::inputsChanged, this, &WelcomeFlow::refreshPermissions);
}

// Ends the watch if the flow goes away while still shown, so beginWatching is not left without its
// endWatching.
WelcomeFlow::~WelcomeFlow() {
    setShown(false);
}

// watchingInputs_ keeps the begin and end calls paired: showing twice begins one watch, and hiding
// without a watch ends none.
void WelcomeFlow::setShown(bool shown) {
    if (!services_.devices || shown == watchingInputs_)
        return;
    watchingInputs_ = shown;
    if (shown)
        services_.devices->beginWatching();
    else
        services_.devices->endWatching();
}

QString WelcomeFlow::defaultModelId() {
    return QStringLiteral("00000000-0000-0000-0000-000000000004");
}

// Only the first call counts. The permissions part and the model check follow on timers bound to
// this object, so they do not run if the flow is destroyed before then.
void WelcomeFlow::handleAppear() {
    if (appeared_)
        return;
    appeared_ = true;
    isVisible_ = true;
    if (services_.readAutoUpdates)
        autoUpdatesEnabled_ = services_.readAutoUpdates();
    Q_EMIT changed();
    QTimer::singleShot(permissionsDelayMs, this, [this] {
        permissionsVisible_ = true;
        Q_EMIT changed();
    });
    QTimer::singleShot(modelCheckDelayMs, this, &WelcomeFlow::checkExistingModel);
}

void WelcomeFlow::refreshPermissions() {
    PermissionService& permissions = services_.permissions;
    // The cache is dropped first; otherwise the two checks below could answer with what was true
    // before the user changed a setting.
    permissions.invalidateCache();
    // A model put in place by hand while the download could not run.
    if (modelDownloadStatus_ == ModelDownloadStatus::failed)
        takeModelOnDisk();
    const bool microphone = permissions.checkMicrophonePermission();
    const bool accessibility = permissions.checkAccessibilityPermission();
    // A check only ever raises a status to granted. A negative answer leaves it alone, so a denied
    // status or a request still in progress is not overwritten.
    if (microphone)
        microphoneStatus_ = PermissionStatus::granted;
    // Where the desktop asks for consent itself, a positive check is not enough: only the answer
    // in requestAccessibilityAccess grants this step.
    if (accessibility && accessibilityStatus_ != PermissionStatus::unavailable && !desktopAsksConsent())
        accessibilityStatus_ = PermissionStatus::granted;
    Q_EMIT changed();
    checkCompletion();
}

bool WelcomeFlow::accessibilityDone() const {
    return accessibilityStatus_ == PermissionStatus::granted ||
           accessibilityStatus_ == PermissionStatus::unavailable;
}

// Called after anything that may have been the last open step, in whatever order they finish.
// Repeated calls announce the state again but set only one timer.
void WelcomeFlow::checkCompletion() {
    if (microphoneStatus_ != PermissionStatus::granted || !accessibilityDone() ||
        modelDownloadStatus_ != ModelDownloadStatus::completed)
        return;
    buttonState_ = ButtonState::complete;
    Q_EMIT changed();
    if (completionScheduled_)
        return;
    completionScheduled_ = true;
    QTimer::singleShot(completionDelayMs, this, &WelcomeFlow::finish);
}

void WelcomeFlow::finish() {
    // However many ways lead here, the program hears of completion once.
    if (finished_)
        return;
    finished_ = true;
    if (onComplete_)
        onComplete_();
}

// Handles one step per press, in the order microphone, accessibility, model. With the microphone
// denied, a press asks for it again even if the model is ready. While completion is waiting on its
// timer, a press finishes at once and the timer's later call does nothing.
void WelcomeFlow::handlePrimaryAction() {
    if (microphoneStatus_ != PermissionStatus::granted) {
        requestMicrophoneAccess();
    } else if (!accessibilityDone()) {
        requestAccessibilityAccess();
    } else {
        switch (modelDownloadStatus_) {
        case ModelDownloadStatus::completed:
            finish();
            break;
        case ModelDownloadStatus::downloading:
            break;
        case ModelDownloadStatus::pending:
        case ModelDownloadStatus::failed:
            startDefaultModelDownload();
            break;
        }
    }
}

void WelcomeFlow::requestMicrophoneAccess() {
    buttonState_ = ButtonState::requesting;
    microphoneStatus_ = PermissionStatus::requesting;
    Q_EMIT changed();
    // The answer may come after the window and this flow are gone, so the callback holds a guarded
    // pointer instead of this.
    QPointer<WelcomeFlow> self(this);
    services_.permissions.requestMicrophonePermission([self](bool granted) {
        if (!self)
            return;
        self->microphoneStatus_ = granted ? PermissionStatus::granted : PermissionStatus::denied;
        self->buttonState_ = ButtonState::ready;
        Q_EMIT self->changed();
        self->checkCompletion();
    });
}

void WelcomeFlow::requestAccessibilityAccess() {
    buttonState_ = ButtonState::requesting;
    accessibilityStatus_ = PermissionStatus::requesting;
    Q_EMIT changed();
    QPointer<WelcomeFlow> self(this);
    // Asked once per press: a refusal waits for the user to ask again.
    if (desktopAsksConsent()) {
        // No value means consent was given. A refusal brings its reason, which is kept for
        // display; a later consent replaces it with an empty text.
        services_.askDesktopConsent([self](std::optional<QString> refusal) {
            if (!self)
                return;
            self->accessibilityStatus_ = refusal ? PermissionStatus::denied : PermissionStatus::granted;
            self->consentRefusal_ = refusal.value_or(QString());
            self->buttonState_ = ButtonState::ready;
            Q_EMIT self->changed();
            self->checkCompletion();
        });
        return;
    }
    services_.permissions.requestAccessibilityPermission([self](bool granted) {
        if (!self)
            return;
        // Unlike a refused desktop consent, a refusal here becomes requiresManualSetup. The button
        // then still offers the same step, and refreshPermissions picks up a permission given by
        // hand.
        self->accessibilityStatus_ =
            granted ? PermissionStatus::granted : PermissionStatus::requiresManualSetup;
        self->buttonState_ = ButtonState::ready;
        Q_EMIT self->changed();
        self->checkCompletion();
    });
}

void WelcomeFlow::handleAutoUpdatesChange(bool on) {
    // An unchanged value is neither written nor announced, so a switch that is set from changed()
    // does not cause another round.
    if (on == autoUpdatesEnabled_)
        return;
    autoUpdatesEnabled_ = on;
    if (services_.writeAutoUpdates)
        services_.writeAutoUpdates(on);
    Q_EMIT changed();
}

QString WelcomeFlow::autoUpdatesText() const {
    // Tested first, so the package manager's text is shown whatever the switch says.
    if (services_.updatesThroughPackageManager)
        return QStringLiteral("Updates come through your package manager");
    return autoUpdatesEnabled_ ? QStringLiteral("Corvellan checks for a new version at each start")
                               : QStringLiteral("You'll need to check for updates manually");
}

bool WelcomeFlow::isModelPresent(const ModelSources& sources, const QString& modelsFolder,
                                 const QString& homeModelsFolder) {
    // Asks for each supported model by its id first, then falls back to the wider check the
    // first-run decision uses, so a model that one accepts is accepted here too.
    for (const WhisperModel& model : WhisperModelCatalog::models(sources)) {
        if (LocalEngineSupport::isSupported(model.architecture.value_or(UnifiedModelArchitecture::whisper)) &&
            ModelFiles::isInstalled(StoredValue::uuidText(model.id), sources))
            return true;
    }
    return OnboardingManager::isRequiredModelAvailable(sources, modelsFolder, homeModelsFolder);
}

// Names the files a user may put in place by hand. The default model goes to the front: an order
// of A, default, B comes out as default, A, B. Qwen models are left out because they are looked
// for as a folder of their own elsewhere, not as a file in the models folder.
QStringList WelcomeFlow::acceptedFileNames() const {
    QStringList names;
    for (const UnifiedModel& model : UnifiedModelRegistry::localModels(services_.sources)) {
        if (!model.download || !model.isSupportedOnThisSystem() ||
            model.architecture == UnifiedModelArchitecture::qwenASR)
            continue;
        if (StoredValue::uuidText(model.id) == defaultModelId())
            names.prepend(model.download->fileName);
        else
            names.append(model.download->fileName);
    }
    return names;
}

// Returns false and changes no status when no model is found or none can be selected. The
// selection is tried only after a model was found, and an unset selectLocalModel counts as
// success.
bool WelcomeFlow::takeModelOnDisk() {
    const QString folder = modelsFolder();
    // Ready means the model the program will use: one on disk that is also the selected one.
    if (!isModelPresent(services_.sources, folder, services_.homeModelsFolder) ||
        (services_.selectLocalModel && !services_.selectLocalModel()))
        return false;
    watchModelsFolder(false);
    failureReason_.clear();
    markModelReady();
    checkCompletion();
    return true;
}

// Applies the same two conditions as takeModelOnDisk, then acts from the event loop: a usable
// model is marked ready, anything else starts the default download.
void WelcomeFlow::checkExistingModel() {
    const QString folder = modelsFolder();
    const bool present = isModelPresent(services_.sources, folder, services_.homeModelsFolder) &&
                         (!services_.selectLocalModel || services_.selectLocalModel());
    if (present)
        QTimer::singleShot(0, this, &WelcomeFlow::markModelReady);
    else
        QTimer::singleShot(0, this, &WelcomeFlow::startDefaultModelDownload);
}

// Sets the status only and does not look for completion. takeModelOnDisk calls checkCompletion
// itself; after checkExistingModel, completion comes with a press or the next permission refresh.
void WelcomeFlow::markModelReady() {
    modelDownloadStatus_ = ModelDownloadStatus::completed;
    Q_EMIT changed();
}

void WelcomeFlow::fail(const QString& reason) {
    modelDownloadStatus_ = ModelDownloadStatus::failed;
    // An empty reason gets a general text, so a failed download is never shown without one.
    failureReason_ = reason.isEmpty() ? QStringLiteral("Download failed") : reason;
    // The other way on: a model file placed in the folder by hand is taken as soon as it appears.
    watchModelsFolder(true);
    Q_EMIT changed();
}

void WelcomeFlow::watchModelsFolder(bool watch) {
    delete folderWatch_;
    folderWatch_ = nullptr;
    const QString folder = modelsFolder();
    // A watcher needs an existing directory, so the folder is created first. If it has no path or
    // cannot be created, nothing is watched and a refresh of the permissions remains the way to
    // notice a model.
    if (!watch || folder.isEmpty() || !QDir().mkpath(folder))
        return;
    folderWatch_ = new QFileSystemWatcher({folder}, this);
    // This fires for any change in the folder, also for a file still being copied or an unrelated
    // one; takeModelOnDisk decides whether it is a usable model.
    connect(folderWatch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (modelDownloadStatus_ == ModelDownloadStatus::failed)
            takeModelOnDisk();
    });
}

void WelcomeFlow::startDefaultModelDownload() {
    const auto model = WhisperModelCatalog::defaultModel(services_.sources);
    // Everything that follows compares ids with defaultModelId, so a catalogue default with
    // another id would never be recognised. In that case the status stays as it was.
    if (!model || StoredValue::uuidText(model->id) != defaultModelId())
        return;
    // Reset before downloadModel is called, because a notification may arrive inside that call and
    // its result must not be overwritten. The status check after the call relies on this order.
    modelDownloadStatus_ = ModelDownloadStatus::downloading;
    downloadProgress_ = 0.0;
    failureReason_.clear();
    watchModelsFolder(false);
    Q_EMIT changed();
    services_.downloader.downloadModel(*model);
    // The downloader answers a model already on disk, or one it cannot fetch at all, without a
    // notification; the window would wait for ever.
    if (modelDownloadStatus_ != ModelDownloadStatus::downloading)
        return;
    // With no notification so far there are three cases: the model is installed and counts as
    // arrived, the download is active and its notifications will follow, or it never started and
    // fails with the downloader's error.
    if (ModelFiles::isInstalled(defaultModelId(), services_.sources)) {
        modelArrived();
    } else if (!services_.downloader.activeDownloads().contains(defaultModelId())) {
        const auto error = services_.downloader.downloadState(defaultModelId()).error;
        fail(error ? error->description() : QString());
    }
}

// Without a known total there is no fraction: 0 bytes gives no value, not 0 %. NaN and negative
// progress are refused as well, and 1.2 is cut to 1.0.
std::optional<double> WelcomeFlow::fractionOf(double progress, qint64 totalBytes) {
    if (totalBytes <= 0 || !std::isfinite(progress) || progress < 0)
        return std::nullopt;
    return std::clamp(progress, 0.0, 1.0);
}

std::optional<int> WelcomeFlow::percentage(std::optional<double> progress) {
    if (!progress || !std::isfinite(*progress) || *progress < 0)
        return std::nullopt;
    // The conversion drops the decimals, so 0.999 shows as 99 and 100 appears only when the
    // download is full.
    return int(std::clamp(*progress, 0.0, 1.0) * 100.0);
}

void WelcomeFlow::handleDownloadProgress(const Notification& notification) {
    const QVariant progress = notification.userInfo.value(NotificationKeys::progress);
    const QVariant id = notification.userInfo.value(NotificationKeys::modelId);
    // The progress must be stored as a double; an int or float is ignored, as is a report about
    // another model.
    if (progress.typeId() != QMetaType::Double || id.typeId() != QMetaType::QString ||
        id.toString() != defaultModelId())
        return;
    const QVariant total = notification.userInfo.value(NotificationKeys::totalBytes);
    // A missing total is read as 0, which makes the progress unknown rather than keeping the
    // previous value.
    downloadProgress_ = fractionOf(progress.toDouble(), total.isValid() ? total.toLongLong() : 0);
    Q_EMIT changed();
}

void WelcomeFlow::handleDownloadCompleted(const Notification& notification) {
    if (notification.userInfo.value(NotificationKeys::modelId).toString() != defaultModelId())
        return;
    modelArrived();
}

// Shared by the completed notification and by a download request that finds the model already
// installed. The selection comes before the status, so listeners to changed() already find the
// model chosen.
void WelcomeFlow::modelArrived() {
    // The downloaded model becomes the one in use, so "ready" is true of what the program will run.
    if (services_.selectLocalModel)
        services_.selectLocalModel();
    modelDownloadStatus_ = ModelDownloadStatus::completed;
    Q_EMIT changed();
    checkCompletion();
}

void WelcomeFlow::handleDownloadFailed(const Notification& notification) {
    if (notification.userInfo.value(NotificationKeys::modelId).toString() != defaultModelId())
        return;
    // A model that is in place stays in place, whatever a late report says.
    if (modelDownloadStatus_ == ModelDownloadStatus::completed)
        return;
    const QVariant error = notification.userInfo.value(NotificationKeys::error);
    // An error of another type, or none at all, gives an empty text, which fail replaces with its
    // general one.
    fail(error.canConvert<DomainError>() ? error.value<DomainError>().description() : QString());
}

// Matches the first two texts of buttonLook, the ones for work in progress. A running download
// also holds back the permission steps, as they share this button.
bool WelcomeFlow::isPrimaryEnabled() const {
    return buttonState_ != ButtonState::requesting &&
           modelDownloadStatus_ != ModelDownloadStatus::downloading;
}

// Works from its arguments alone, and the order of the tests is the priority. It follows
// handlePrimaryAction, so the text names what a press will do; change both together. Microphone
// granted, accessibility requiresManualSetup, no desktop consent and a pending model give "Grant
// Accessibility Access" with step 2's icon.
WelcomeFlow::ButtonLook WelcomeFlow::buttonLook(ButtonState button, PermissionStatus microphone,
                                                PermissionStatus accessibility, ModelDownloadStatus model,
                                                bool desktopAsks) {
    if (button == ButtonState::requesting)
        return {QStringLiteral("Processing..."), {}};
    if (model == ModelDownloadStatus::downloading)
        return {QStringLiteral("Downloading Transcription Model..."), {}};
    if (microphone != PermissionStatus::granted)
        return {QStringLiteral("Grant Microphone Access"), QStringLiteral("1.circle.fill")};
    // Tested before the general consent text, so a user who refused is offered another try instead
    // of the first invitation.
    if (desktopAsks && accessibility == PermissionStatus::denied)
        return {QStringLiteral("Ask Again"), QStringLiteral("arrow.clockwise")};
    if (desktopAsks && accessibility != PermissionStatus::granted)
        return {QStringLiteral("Allow Typing and Shortcuts"), QStringLiteral("2.circle.fill")};
    if (accessibility != PermissionStatus::granted && accessibility != PermissionStatus::unavailable)
        return {QStringLiteral("Grant Accessibility Access"), QStringLiteral("2.circle.fill")};
    switch (model) {
    case ModelDownloadStatus::completed:
        return {QStringLiteral("Get Started"), {}};
    case ModelDownloadStatus::failed:
        return {QStringLiteral("Retry Download"), QStringLiteral("arrow.clockwise")};
    case ModelDownloadStatus::pending:
    // Already answered near the top; it is listed so that the switch names every status it can be
    // given.
    case ModelDownloadStatus::downloading:
        break;
    }
    return {QStringLiteral("Download Whisper Transcription Model"), QStringLiteral("3.circle.fill")};
}
