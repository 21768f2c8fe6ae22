/*
 * Decides which mode applies to a dictation and drives the keyboard menu for choosing one. The
 * override comes from the database and the mode list from the catalog; activeMode joins them,
 * falling back to the catalog's match for the current context. The catalog pointer, the list and
 * the override are guarded by mutex_, which is released before signals go out, so a slot can call
 * the getters without deadlock.
 */
#include "modes/ModeSelectionCoordinator.h"

#include "modes/ModeCatalog.h"
#include "modes/ModeOverrideStore.h"
#include "transcription/VoiceActivityDetector.h"

ModeSelectionCoordinator::ModeSelectionCoordinator(ModeOverrideStore& database,
                                                   VoiceActivityDetector& voiceActivity, ModeCatalog* catalog,
                                                   QObject* parent)
    : QObject(parent), database_(database), voiceActivity_(voiceActivity) {
    loadPersistedOverride();
    setModeCatalog(catalog);
}

void ModeSelectionCoordinator::setModeCatalog(ModeCatalog* catalog) {
    ModeCatalog* previous = nullptr;
    {
        const QMutexLocker lock(&mutex_);
        previous = std::exchange(catalog_, catalog);
    }
    // Drops every connection from the old catalog, so it can no longer overwrite the list. Passing
    // the same catalog twice therefore does not connect it twice.
    if (previous)
        disconnect(previous, nullptr, this, nullptr);
    loadAvailableModes();
    if (!catalog)
        return;
    connect(catalog, &ModeCatalog::modesChanged, this, &ModeSelectionCoordinator::setAvailableModes);
    // By the time destroyed is emitted the ModeCatalog part is gone, so the pointer is only
    // compared, never used. The comparison keeps a late signal from wiping out a successor.
    connect(catalog, &QObject::destroyed, this, [this, catalog] {
        const QMutexLocker lock(&mutex_);
        if (catalog_ == catalog)
            catalog_ = nullptr;
    });
}

void ModeSelectionCoordinator::loadAvailableModes() {
    ModeCatalog* catalog = nullptr;
    {
        const QMutexLocker lock(&mutex_);
        catalog = catalog_;
    }
    // The catalog is called with the mutex released. Without a catalog the list becomes empty, and
    // listeners are told.
    setAvailableModes(catalog ? catalog->modes() : QList<Mode>{});
}

void ModeSelectionCoordinator::setAvailableModes(const QList<Mode>& modes) {
    {
        const QMutexLocker lock(&mutex_);
        availableModes_ = modes;
    }
    Q_EMIT availableModesChanged();
}

QList<Mode> ModeSelectionCoordinator::availableModes() const {
    const QMutexLocker lock(&mutex_);
    return availableModes_;
}

std::optional<QUuid> ModeSelectionCoordinator::selectedModeOverride() const {
    const QMutexLocker lock(&mutex_);
    return selectedModeOverride_;
}

void ModeSelectionCoordinator::loadPersistedOverride() {
    // The database is read before the lock is taken, so other threads asking for the mode do not
    // wait for SQLite.
    const std::optional<QUuid> stored = database_.getSelectedModeOverride();
    {
        const QMutexLocker lock(&mutex_);
        selectedModeOverride_ = stored;
    }
    Q_EMIT selectedModeOverrideChanged();
}

void ModeSelectionCoordinator::hideModeMenu() {
    isShowingModeMenu_ = false;
    Q_EMIT isShowingModeMenuChanged(false);
    voiceActivity_.setModeMenuOpen(false);
}

void ModeSelectionCoordinator::setSelectedIndex(int row) {
    // Row 0 means no override and rows 1 to n are the modes, so a row equal to the list's size is
    // valid: three modes give rows 0 to 3.
    if (row < 0 || row > availableModes().size())
        return;
    selectedIndex_ = row;
    Q_EMIT selectedIndexChanged(row);
}

void ModeSelectionCoordinator::selectHighlightedMode() {
    // One copy of the list serves both the range check and the lookup. If the list has shrunk
    // below the highlighted row, nothing is chosen and the menu just closes.
    const QList<Mode> modes = availableModes();
    if (selectedIndex_ == 0)
        clearModeOverride();
    else if (selectedIndex_ >= 1 && selectedIndex_ <= modes.size())
        setModeOverride(modes[selectedIndex_ - 1]);
    hideModeMenu();
}

void ModeSelectionCoordinator::moveSelectionUp() {
    const int n = int(availableModes().size());
    // Wraps around through the off row: with three modes, up from 0 goes to 3, and up from 1 goes
    // to 0.
    selectedIndex_ = selectedIndex_ < 1 ? n : selectedIndex_ - 1;
    Q_EMIT selectedIndexChanged(selectedIndex_);
}

void ModeSelectionCoordinator::moveSelectionDown() {
    const int n = int(availableModes().size());
    // Down from the last row returns to 0, and so does a row left beyond the end of a shortened
    // list.
    selectedIndex_ = selectedIndex_ >= n ? 0 : selectedIndex_ + 1;
    Q_EMIT selectedIndexChanged(selectedIndex_);
}

// Returns true when the key was used by the menu; any other key is left to the caller.
bool ModeSelectionCoordinator::handleMenuKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        selectHighlightedMode();
        return true;
    case Qt::Key_Escape:
        hideModeMenu();
        return true;
    case Qt::Key_Down:
        moveSelectionDown();
        return true;
    case Qt::Key_Up:
        moveSelectionUp();
        return true;
    default:
        return false;
    }
}

std::optional<Mode> ModeSelectionCoordinator::activeMode() {
    ModeCatalog* catalog = nullptr;
    {
        const QMutexLocker lock(&mutex_);
        // An override whose mode is not in the list is passed over but not erased, so it applies
        // again if the mode comes back.
        if (selectedModeOverride_) {
            for (const Mode& mode : availableModes_) {
                if (mode.id == *selectedModeOverride_)
                    return mode;
            }
        }
        catalog = catalog_;
    }
    // The catalog answers from any thread; it lives as long as the program runs dictations.
    return catalog ? catalog->matchingModeForCurrentContext() : std::nullopt;
}

QString ModeSelectionCoordinator::activeModeName() {
    const std::optional<Mode> mode = activeMode();
    return mode ? mode->name : QStringLiteral("Mode OFF");
}

void ModeSelectionCoordinator::setModeOverride(const Mode& mode) {
    // The database is written first. If that fails, memory stays as it was and no signal goes out,
    // so listeners never see a choice that was not stored.
    if (!database_.saveSelectedModeOverride(mode.id))
        return;
    {
        const QMutexLocker lock(&mutex_);
        // Only the id is kept; activeMode takes the mode itself from the current list, so later
        // edits to its prompt or name apply.
        selectedModeOverride_ = mode.id;
    }
    Q_EMIT selectedModeOverrideChanged();
}

void ModeSelectionCoordinator::clearModeOverride() {
    // Same order as in setModeOverride: a failed delete leaves the override in force.
    if (!database_.clearSelectedModeOverride())
        return;
    {
        const QMutexLocker lock(&mutex_);
        selectedModeOverride_.reset();
    }
    Q_EMIT selectedModeOverrideChanged();
}
