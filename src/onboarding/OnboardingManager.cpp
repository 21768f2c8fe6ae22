/*
 * Decides whether the welcome has to run by weighing the stored answers against what is present
 * now. The constructor settles the answer at start, refreshOnboardingState can only take it back
 * later, and completeOnboarding stores it for the next start. What is present comes from
 * callbacks, while isRequiredModelAvailable looks for model files by their existence alone.
 */
#include "onboarding/OnboardingManager.h"

#include "capture/PermissionService.h"
#include "models/LocalEngineSupport.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/WhisperModelCatalog.h"
#include "platform/UserDefaults.h"
#include "storage/DataFolder.h"
#include "storage/LocalStorageManager.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString transducerFolder = QStringLiteral("parakeet-tdt-0.6b-v3-coreml");

} // namespace

OnboardingManager::OnboardingManager(UserDefaults& defaults, Checks checks, QObject* parent)
    : QObject(parent), defaults_(defaults), checks_(std::move(checks)) {
    const bool stored = defaults_.boolValue(QString::fromLatin1(onboardingKey), false);
    const bool forced = defaults_.boolValue(QString::fromLatin1(userForcedCompletionKey), false);
    // True means that something is missing, and that outweighs both stored answers: stored and
    // forced completion without a microphone still give false.
    if (checkAllComponents()) {
        hasCompletedOnboarding_ = false;
        defaults_.setValue(QString::fromLatin1(userForcedCompletionKey), false);
    } else {
        hasCompletedOnboarding_ = forced || stored;
    }
}

void OnboardingManager::setHasCompletedOnboarding(bool completed) {
    // Compared before the assignment, so listeners hear of real changes only, and after the value
    // has been stored.
    const bool changed = completed != hasCompletedOnboarding_;
    hasCompletedOnboarding_ = completed;
    defaults_.setValue(QString::fromLatin1(onboardingKey), completed);
    if (changed)
        Q_EMIT hasCompletedOnboardingChanged(completed);
}

void OnboardingManager::refreshOnboardingState() {
    if (!checkAllComponents())
        return;
    setHasCompletedOnboarding(false);
    defaults_.setValue(QString::fromLatin1(userForcedCompletionKey), false);
}

bool OnboardingManager::checkAllComponents() const {
    // All three are asked every time.
    const bool microphone = checks_.microphone && checks_.microphone();
    const bool unavailable = checks_.accessibilityUnavailable && checks_.accessibilityUnavailable();
    // The permission comes first so that the || cannot skip asking for it where pasting is
    // unavailable. An unset callback counts as a missing component, except
    // accessibilityUnavailable, which then counts as false.
    const bool accessibility = (checks_.accessibility && checks_.accessibility()) || unavailable;
    const bool model = checks_.model && checks_.model();
    return !(microphone && accessibility && model);
}

bool OnboardingManager::isRequiredModelAvailable(const ModelSources& sources, const QString& modelsFolder,
                                                 const QString& homeModelsFolder) {
    // A model no engine here can run would let the welcome finish into a first dictation that fails.
    const auto counts = [](UnifiedModelArchitecture architecture) {
        return LocalEngineSupport::isSupported(architecture);
    };
    const QDir models(modelsFolder);
    for (const WhisperModel& model : WhisperModelCatalog::models(sources)) {
        // An entry that names no architecture is treated as whisper.
        if (!counts(model.architecture.value_or(UnifiedModelArchitecture::whisper)))
            continue;
        if (const auto shipped = sources.bundledModelPath(model.fileName);
            shipped && QFileInfo::exists(*shipped))
            return true;
        // An empty file name has to be ruled out: filePath would then give the folder itself, and
        // the entry would count as downloaded whenever the folder exists.
        if (!modelsFolder.isEmpty() && !model.fileName.isEmpty() &&
            QFileInfo::exists(models.filePath(model.fileName)))
            return true;
    }
    if (counts(UnifiedModelArchitecture::parakeet) && !modelsFolder.isEmpty() &&
        QFileInfo::exists(models.filePath(transducerFolder)))
        return true;
    if (!counts(UnifiedModelArchitecture::qwenASR))
        return false;
    const QDir home(homeModelsFolder);
    // The weights file itself must exist here; a variant's empty folder does not count.
    for (const char* variant : {"qwen3-asr-base", "qwen3-asr-int4", "qwen3-asr-int8"}) {
        if (QFileInfo::exists(home.filePath(QString::fromLatin1(variant) + "/model.safetensors")))
            return true;
    }
    return false;
}

void OnboardingManager::completeOnboarding(std::function<void()> done) {
    setHasCompletedOnboarding(true);
    defaults_.setValue(QString::fromLatin1(onboardingKey), true);
    defaults_.setValue(QString::fromLatin1(userForcedCompletionKey), true);
    defaults_.sync();
    // The switch is made even when no done was given. After a switch, done waits 500 ms and is
    // dropped if this object is destroyed first; otherwise it runs before this method returns.
    const bool switched = checks_.switchToLocalMode && checks_.switchToLocalMode();
    if (!done)
        return;
    if (switched)
        QTimer::singleShot(localModeSettleMs, this, std::move(done));
    else
        done();
}
