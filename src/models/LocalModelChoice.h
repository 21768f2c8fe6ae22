#pragma once

#include "models/WhisperModel.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <functional>
#include <optional>

class ModelSources;
class UserDefaults;

// The local model the engines run, chosen from the catalogue and remembered under "selectedWhisperModel",
// and the model the model table marks default in this run, whose name labels local history rows. It
// outlives a switch to a cloud model, so switching back finds the local model still loaded.
//
// Any thread may read and choose; the stored key is written and the change signals arrive on this object's
// thread (the main thread).
class LocalModelChoice : public QObject {
    Q_OBJECT
public:
    static constexpr const char* selectedModelKey = "selectedWhisperModel";

    // Restores the stored choice when the catalogue lists it; a stored key it does not list stays stored.
    LocalModelChoice(UserDefaults& defaults, const ModelSources& sources, QObject* parent = nullptr);

    // Where the catalogue's files are.
    const ModelSources& sources() const { return sources_; }

    // The local models to choose from, in catalogue order.
    const QList<WhisperModel>& availableModels() const;

    std::optional<WhisperModel> selectedModel() const;
    // Takes model at once; false when it was the choice already (its key is stored again all the same).
    bool select(const WhisperModel& model);
    // Drops the choice and its stored key.
    void clear();

    std::optional<WhisperModel> defaultModel() const;
    void setDefaultModel(const WhisperModel& model);

Q_SIGNALS:
    void selectedModelChanged();
    void defaultModelChanged();

private:
    void onMainThread(std::function<void()> work);
    void restore();

    UserDefaults& defaults_;
    const ModelSources& sources_;
    mutable QMutex mutex_;
    std::optional<WhisperModel> selectedModel_;
    std::optional<WhisperModel> defaultModel_;
};
