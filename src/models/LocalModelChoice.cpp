/*
 * Holds the chosen and the default model behind one mutex and hands out copies. A choice counts in
 * memory at once on the caller's thread, while its storing and its signal are queued to this
 * object's thread. Only the choice is stored, as the model's id text; the default model lasts for
 * this run.
 */
#include "models/LocalModelChoice.h"

#include "core/StoredValue.h"
#include "core/TranscriptionLog.h"
#include "models/WhisperModelCatalog.h"
#include "platform/UserDefaults.h"

#include <QThread>

namespace {

QString idText(const WhisperModel& model) {
    return StoredValue::uuidText(model.id);
}

} // namespace

LocalModelChoice::LocalModelChoice(UserDefaults& defaults, const ModelSources& sources, QObject* parent)
    : QObject(parent), defaults_(defaults), sources_(sources) {
    restore();
}

void LocalModelChoice::onMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

const QList<WhisperModel>& LocalModelChoice::availableModels() const {
    return WhisperModelCatalog::models(sources_);
}

void LocalModelChoice::restore() {
    const QString stored = defaults_.stringValue(QString::fromLatin1(selectedModelKey));
    if (stored.isEmpty())
        return;
    for (const WhisperModel& model : availableModels()) {
        if (idText(model) != stored)
            continue;
        qCDebug(lcTranscription) << "[LocalModelChoice] Restoring" << model.name;
        // No signal is needed: this runs from the constructor, before anyone can have connected.
        QMutexLocker lock(&mutex_);
        selectedModel_ = model;
        return;
    }
}

std::optional<WhisperModel> LocalModelChoice::selectedModel() const {
    QMutexLocker lock(&mutex_);
    return selectedModel_;
}

bool LocalModelChoice::select(const WhisperModel& model) {
    bool same;
    {
        QMutexLocker lock(&mutex_);
        // Compared by id, so the same model with other details, such as a changed download mark,
        // is not a new choice.
        same = selectedModel_ && idText(*selectedModel_) == idText(model);
        // Taken at once, so a dictation that starts right after the choice never runs the old model.
        selectedModel_ = model;
    }
    // Queued even on this object's own thread, so the signal comes after select() has returned.
    // Queued calls run in order: of two choices made in a row on one thread, the second ends up
    // stored.
    onMainThread([this, id = idText(model)] {
        defaults_.setValue(QString::fromLatin1(selectedModelKey), id);
        Q_EMIT selectedModelChanged();
    });
    return !same;
}

void LocalModelChoice::clear() {
    {
        QMutexLocker lock(&mutex_);
        selectedModel_.reset();
    }
    defaults_.remove(QString::fromLatin1(selectedModelKey));
    if (QThread::currentThread() == thread())
        Q_EMIT selectedModelChanged();
    else
        onMainThread([this] { Q_EMIT selectedModelChanged(); });
}

std::optional<WhisperModel> LocalModelChoice::defaultModel() const {
    QMutexLocker lock(&mutex_);
    return defaultModel_;
}

void LocalModelChoice::setDefaultModel(const WhisperModel& model) {
    {
        // The lock ends before the signal, since a directly connected slot that calls
        // defaultModel() would otherwise deadlock.
        QMutexLocker lock(&mutex_);
        defaultModel_ = model;
    }
    Q_EMIT defaultModelChanged();
}
