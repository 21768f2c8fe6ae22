#pragma once

#include "modes/Mode.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class ModeOverrideStore;
class ModeCatalog;
class VoiceActivityDetector;

// The global mode override: one mode forced for every transcription, or none so that modes follow the
// front application. It persists the choice, answers the active mode, and is the model of the pop-up mode
// menu of the recording indicator (row 0 switches the override off, row i is mode i-1). Main thread, apart
// from activeMode() and availableModes(), which the dictation's rewrite calls from a worker.
class ModeSelectionCoordinator : public QObject {
    Q_OBJECT
public:
    // Reads the persisted override, then the modes of catalog (which may be absent).
    ModeSelectionCoordinator(ModeOverrideStore& database, VoiceActivityDetector& voiceActivity,
                             ModeCatalog* catalog, QObject* parent = nullptr);

    void setModeCatalog(ModeCatalog* catalog);

    bool isShowingModeMenu() const { return isShowingModeMenu_; }
    std::optional<QUuid> selectedModeOverride() const;
    QList<Mode> availableModes() const;
    int selectedIndex() const { return selectedIndex_; }

    void hideModeMenu();
    void setSelectedIndex(int row);
    void selectHighlightedMode();
    void moveSelectionUp();
    void moveSelectionDown();
    // The menu window's key handling: Return, Escape, down and up; answers false for any other key.
    bool handleMenuKey(int key);

    QString activeModeName();
    std::optional<Mode> activeMode();

    void loadAvailableModes();
    void loadPersistedOverride();
    void setModeOverride(const Mode& mode);
    void clearModeOverride();

Q_SIGNALS:
    void isShowingModeMenuChanged(bool showing);
    void selectedModeOverrideChanged();
    void availableModesChanged();
    void selectedIndexChanged(int row);

private:
    void setAvailableModes(const QList<Mode>& modes);

    ModeOverrideStore& database_;
    VoiceActivityDetector& voiceActivity_;
    mutable QMutex mutex_; // guards the catalog, the override and the modes
    ModeCatalog* catalog_ = nullptr;
    bool isShowingModeMenu_ = false;
    std::optional<QUuid> selectedModeOverride_;
    QList<Mode> availableModes_;
    int selectedIndex_ = 0;
};
