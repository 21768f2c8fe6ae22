/*
 * Drives a model from request to installed file. downloadModel picks between doing nothing,
 * copying the shipped file and a transfer; a finished transfer goes on to installation on a
 * worker, whose result returns to this object to complete or fail the model. Three containers
 * keyed by the model's id text hold the progress: the last state, the set of active ids and the
 * running tasks. A FileDownload signal is matched to its model through the task table, so taking a
 * task out of the table is what silences it. State changes are signalled to the screens, and
 * progress and outcomes are also posted as notifications.
 */
#include "models/ModelDownloader.h"

#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "core/TranscriptionLog.h"
#include "core/WhenReady.h"
#include "models/LocalEngineSupport.h"
#include "models/ModelFiles.h"
#include "models/ModelInstaller.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelRegistry.h"
#include "models/WhisperModelCatalog.h"
#include "platform/FreedMemory.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// This text form is the key of the state, active and task containers and the modelId in
// notifications, so ids must be compared in this form.
QString idText(const WhisperModel& model) {
    return StoredValue::uuidText(model.id);
}

DomainError downloaderError(int code, const QString& message) {
    return DomainError{QString::fromLatin1(ModelDownloader::errorDomain), code, message};
}

void post(QLatin1String name, const QVariantMap& userInfo) {
    NotificationCenter::shared().post(name, nullptr, userInfo);
}

constexpr int freedMemoryDelayMs = 2000;

} // namespace

ModelDownloader::ModelDownloader(ModelSources& sources, QObject* parent)
    : QObject(parent), sources_(sources) {}

ModelDownloader::ModelDownloader(ModelSources& sources, ModelDownloadObserver& observer, QObject* parent)
    : ModelDownloader(sources, parent) {
    setObserver(&observer);
}

// The old observer gets an empty query before it is replaced, because the one it holds captures
// this object. The destructor relies on that by passing null, after which no observer can call
// into a destroyed downloader.
void ModelDownloader::setObserver(ModelDownloadObserver* observer) {
    if (observer_)
        observer_->setDownloadsInProgress({});
    observer_ = observer;
    // Asked on the main thread by the engine front's idle timer, like everything else here.
    if (observer_)
        observer_->setDownloadsInProgress([this] { return !activeDownloads_.isEmpty(); });
}

ModelDownloader::~ModelDownloader() {
    setObserver(nullptr);
    for (const Task& task : std::as_const(downloadTasks_)) {
        if (task.download)
            task.download->cancel();
    }
}

// Emits even when the state is unchanged. The signal carries no id, so listeners read the states
// again.
void ModelDownloader::setState(const QString& modelId, DownloadState state) {
    downloadStates_.insert(modelId, std::move(state));
    Q_EMIT downloadStatesChanged();
}

void ModelDownloader::setActive(const QString& modelId, bool active) {
    // Both branches ask whether the set really changes: adding needs the id to be absent, and
    // remove() returns true when it was there. Setting an already active model active again, as
    // the fallback transfer does, therefore emits nothing.
    if (active ? !activeDownloads_.contains(modelId) : activeDownloads_.remove(modelId)) {
        if (active)
            activeDownloads_.insert(modelId);
        Q_EMIT activeDownloadsChanged();
    }
}

// Ends the bookkeeping of a model. The download is removed with deleteLater because this can run
// inside a handler of its own finished signal. A model without a task gives an empty Task, and the
// rest still runs.
void ModelDownloader::forget(const QString& modelId) {
    if (auto task = downloadTasks_.take(modelId); task.download)
        task.download->deleteLater();
    setActive(modelId, false);
    returnFreedMemoryWhenIdle();
}

// What the screens built and let go while the downloads ran (their progress, the step after them) goes back
// to the system a little after the last one ended; the allocator would keep it resident.
void ModelDownloader::returnFreedMemoryWhenIdle() {
    // The timer is tied to this object, so it does not fire once the downloader is gone. Callers
    // must take their task out of the table first, or the table is not yet empty here.
    if (downloadTasks_.isEmpty())
        QTimer::singleShot(freedMemoryDelayMs, this, returnFreedMemory);
}

// Finds the model by the address of its download. A download that was cancelled or replaced is no
// longer in the table and gives an empty id, which onProgress and onFinished take as a signal to
// ignore.
QString ModelDownloader::modelIdFor(const FileDownload* download) const {
    for (auto it = downloadTasks_.cbegin(); it != downloadTasks_.cend(); ++it) {
        if (it.value().download == download)
            return it.key();
    }
    return {};
}

// Looks the model up afresh, since a task keeps no copy of it. The result is empty when the
// catalogue changed during the transfer and no longer lists the model.
std::optional<WhisperModel> ModelDownloader::listedModel(const QString& modelId) const {
    for (const WhisperModel& model : WhisperModelCatalog::models(sources_)) {
        if (idText(model) == modelId)
            return model;
    }
    return std::nullopt;
}

QString ModelDownloader::destinationOf(const WhisperModel& model) const {
    return QDir(sources_.modelsDirectory()).filePath(model.fileName);
}

void ModelDownloader::downloadModel(const WhisperModel& model) {
    const QString id = idText(model);
    // Comes before the other checks so that a second request cannot overwrite the state of a
    // running download.
    if (activeDownloads_.contains(id))
        return;
    // A model this system cannot run is not worth its download.
    if (const auto missing = LocalEngineSupport::missingEngine(
            model.architecture.value_or(UnifiedModelArchitecture::whisper))) {
        setState(id, DownloadState::failed(*missing));
        return;
    }
    if (ModelFiles::isInstalled(id, sources_)) {
        setState(id, DownloadState::of(DownloadState::Kind::completed));
        return;
    }
    if (sources_.bundledModelPath(model.fileName))
        copyBundledModel(model);
    else
        startDownload(model, true);
}

// Can be called directly, so it looks up the shipped file itself and turns to a transfer when
// there is none or the name is not a plain file name. No task is entered for a copy; the active
// set alone marks it as running.
void ModelDownloader::copyBundledModel(const WhisperModel& model) {
    const QString id = idText(model);
    const auto source = sources_.bundledModelPath(model.fileName);
    if (!source || !ModelInstaller::isPlainFileName(model.fileName)) {
        startDownload(model, true);
        return;
    }
    setActive(id, true);
    setState(id, DownloadState::of(DownloadState::Kind::processing));
    const QString destination = destinationOf(model);
    // The worker gets copies of the two paths and touches no member, since the members belong to
    // the main thread. The folder is made first because it may not exist yet.
    whenReady(this, QtConcurrent::run([source = *source, destination] {
                  return QDir().mkpath(QFileInfo(destination).path()) &&
                         ModelInstaller::copyIntoPlace(source, destination);
              }),
              [this, id, model](bool copied) {
                  setActive(id, false);
                  if (!copied) {
                      qCDebug(lcTranscription)
                          << "[ModelDownloader] Copy from the bundle failed; downloading" << model.name;
                      startDownload(model, true);
                      return;
                  }
                  setState(id, DownloadState::of(DownloadState::Kind::completed));
                  post(Notifications::modelDownloadCompleted, {{NotificationKeys::modelId, id}});
              });
}

// Starts a transfer from the record's address, or from the fallback address when usePrimary is
// false. The flag is kept in the task, where onFinished reads it to decide whether another attempt
// is left.
void ModelDownloader::startDownload(const WhisperModel& model, bool usePrimary) {
    const QString id = idText(model);
    setActive(id, true);
    setState(id, DownloadState::downloading(0.0));

    const ModelSources& sources = sources_;
    const QString address =
        usePrimary ? model.downloadURL
                   : sources.fallbackURL(model.fileName,
                                         model.architecture.value_or(UnifiedModelArchitecture::whisper));
    // Strict parsing makes a malformed address an invalid URL instead of letting Qt repair it into
    // something else. This failure is shown through the state alone; no notification is posted.
    const QUrl url(address, QUrl::StrictMode);
    if (!FileDownload::isAllowedURL(url) || !ModelInstaller::isPlainFileName(model.fileName)) {
        setState(id, DownloadState::failed(
                         downloaderError(-1, QStringLiteral("Invalid download URL: ") + address)));
        setActive(id, false);
        return;
    }

    // The earlier transfer leaves the table before it is cancelled, so a signal it sends while
    // stopping finds no model and cannot change the state of the new one.
    if (auto previous = downloadTasks_.take(id); previous.download) {
        previous.download->cancel();
        previous.download->deleteLater();
    }
    auto* download =
        new FileDownload(url, sources.modelsDirectory(), UnifiedModelRegistry::sha256For(model.id), this);
    connect(download, &FileDownload::progress, this,
            [this, download](qint64 received, qint64 total) { onProgress(download, received, total); });
    connect(download, &FileDownload::finished, this,
            [this, download](const FileDownload::Result& result) { onFinished(download, result); });
    // Entered before start(), as a signal that arrives without a table entry is ignored.
    downloadTasks_.insert(id, Task{download, usePrimary});

    const QString sourceName =
        usePrimary ? sources.sourceName(address) : QStringLiteral("HuggingFace Fallback");
    qCDebug(lcTranscription) << "[ModelDownloader] Starting" << model.name << "from" << sourceName << address;
    download->start();
}

// With 50 of 200 bytes received the fraction is 0.25; with a total of 0 or -1 it is 0.0, while the
// notification still carries the raw byte counts.
void ModelDownloader::onProgress(FileDownload* download, qint64 received, qint64 total) {
    const QString id = modelIdFor(download);
    if (id.isEmpty())
        return;
    // A server that sends no length gives no meaningful fraction; show none rather than a negative one.
    const double progress = total > 0 ? double(received) / double(total) : 0.0;
    setState(id, DownloadState::downloading(progress));
    if (observer_)
        observer_->setDownloadProgress(id, progress);
    post(Notifications::modelDownloadProgress, {{NotificationKeys::modelId, id},
                                                {NotificationKeys::progress, progress},
                                                {NotificationKeys::bytesWritten, received},
                                                {NotificationKeys::totalBytes, total}});
}

// On success the result holds the path of the downloaded file, otherwise the error. A failed
// primary transfer is tried once more from the fallback; a failed fallback ends the download.
void ModelDownloader::onFinished(FileDownload* download, const FileDownload::Result& result) {
    const QString id = modelIdFor(download);
    if (id.isEmpty())
        return;

    if (!result) {
        const bool primary = downloadTasks_.value(id).primary;
        if (primary) {
            // The task goes but the id stays in the active set, so the screens do not see the
            // model turn inactive between the two attempts.
            if (auto task = downloadTasks_.take(id); task.download)
                task.download->deleteLater();
            if (const auto model = listedModel(id)) {
                qCDebug(lcTranscription)
                    << "[ModelDownloader] Primary failed:" << result.error().description();
                startDownload(*model, false);
                return;
            }
        }
        // Reached when the fallback failed too, or when the primary failed and the model is no
        // longer listed.
        failDownload(id, result.error(), true);
        return;
    }

    const auto model = listedModel(id);
    if (!model) {
        // No installation will take over the downloaded file, so it is removed here.
        QFile::remove(*result);
        failDownload(id, downloaderError(-4, QStringLiteral("The model is no longer in the catalogue.")),
                     false);
        return;
    }
    install(id, *result, *model);
}

// The task and the active mark stay until the worker's result arrives, so a second downloadModel
// call for this model returns early and the idle memory step waits. The lambdas hold copies
// because the caller's variables are gone by then.
void ModelDownloader::install(const QString& modelId, const QString& file, const WhisperModel& model) {
    setState(modelId, DownloadState::of(DownloadState::Kind::processing));
    const QString destination = destinationOf(model);
    whenReady(this, QtConcurrent::run([file, destination, model] {
                  return ModelInstaller::processDownloadedFile(file, destination, model);
              }),
              [this, modelId](const std::expected<void, DomainError>& installed) {
                  if (installed)
                      completeDownload(modelId);
                  else
                      failDownload(modelId, installed.error(), false);
              });
}

// The notification comes last, so its receivers already find the model completed and inactive.
void ModelDownloader::completeDownload(const QString& modelId) {
    setState(modelId, DownloadState::of(DownloadState::Kind::completed));
    forget(modelId);
    post(Notifications::modelDownloadCompleted, {{NotificationKeys::modelId, modelId}});
}

// The announce flag is true for failed transfers. Errors after a successful transfer, from the
// catalogue lookup or the installation, show in the state without a notification.
void ModelDownloader::failDownload(const QString& modelId, const DomainError& error, bool announce) {
    qCDebug(lcTranscription) << "[ModelDownloader] Failed:" << error.description();
    setState(modelId, DownloadState::failed(error));
    forget(modelId);
    if (announce)
        post(Notifications::modelDownloadFailed,
             {{NotificationKeys::modelId, modelId}, {NotificationKeys::error, QVariant::fromValue(error)}});
}

// The task is taken before cancel(), so a finished signal sent by the cancelled transfer is
// ignored and does not start the fallback. An id without a download just ends up idle.
void ModelDownloader::cancelDownload(const QString& modelId) {
    if (auto task = downloadTasks_.take(modelId); task.download) {
        task.download->cancel();
        task.download->deleteLater();
    }
    setActive(modelId, false);
    returnFreedMemoryWhenIdle();
    setState(modelId, DownloadState::of(DownloadState::Kind::idle));
}

// The name is checked before it is joined to the models folder, as the removal acts on the
// resulting path. The state turns idle once the model itself is gone.
std::expected<void, DomainError> ModelDownloader::deleteModel(const WhisperModel& model) {
    if (!ModelInstaller::isPlainFileName(model.fileName))
        return std::unexpected(downloaderError(-1, QStringLiteral("Invalid model file name.")));
    const QString path = destinationOf(model);
    if (!ModelInstaller::removePath(path))
        return std::unexpected(DomainError{QStringLiteral("FileSystem"), -1,
                                           QStringLiteral("Could not remove “%1”.").arg(model.fileName)});
    setState(idText(model), DownloadState::of(DownloadState::Kind::idle));

    // Results of these removals are ignored, because the companions may not exist. For a model
    // file "a.bin" the archive is "a.bin.zip"; the other companion is named by the last path
    // segment of its URL.
    ModelInstaller::removePath(path + QStringLiteral(".zip"));
    if (model.coreMLURL) {
        const QUrl companion(*model.coreMLURL);
        const QString name = companion.fileName();
        if (companion.isValid() && ModelInstaller::isPlainFileName(name))
            ModelInstaller::removePath(QDir(sources_.modelsDirectory()).filePath(name));
    }
    return {};
}
