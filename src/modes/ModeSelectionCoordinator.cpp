#include "modes/ModeSelectionCoordinator.h"

#include "core/Notifications.h"
#include "modes/ModeCatalog.h"
#include "modes/ModeOverrideStore.h"
#include "platform/NotificationCenter.h"
#include "transcription/VoiceActivityDetector.h"

ModeSelectionCoordinator::ModeSelectionCoordinator(ModeOverrideStore& database, ModeCatalog* catalog,
                                                   QObject* parent)
    : QObject(parent), database_(database) {
    loadPersistedOverride();
    setModeCatalog(catalog);
}

void ModeSelectionCoordinator::setModeCatalog(ModeCatalog* catalog) {
    if (catalog_)
        disconnect(catalog_, nullptr, this, nullptr);
    catalog_ = catalog;
    loadAvailableModes();
    if (catalog_)
        connect(catalog_, &ModeCatalog::modesChanged, this, &ModeSelectionCoordinator::setAvailableModes);
}

void ModeSelectionCoordinator::loadAvailableModes() {
    setAvailableModes(catalog_ ? catalog_->modes() : QList<Mode>{});
}

void ModeSelectionCoordinator::setAvailableModes(const QList<Mode>& modes) {
    availableModes_ = modes;
    Q_EMIT availableModesChanged();
}

void ModeSelectionCoordinator::loadPersistedOverride() {
    selectedModeOverride_ = database_.getSelectedModeOverride();
    Q_EMIT selectedModeOverrideChanged();
}

void ModeSelectionCoordinator::hideModeMenu() {
    isShowingModeMenu_ = false;
    Q_EMIT isShowingModeMenuChanged(false);
    VoiceActivityDetector::shared().setModeMenuOpen(false);
    NotificationCenter::shared().post(Notifications::modeMenuVisibilityChanged);
}

void ModeSelectionCoordinator::setSelectedIndex(int row) {
    if (row < 0 || row > availableModes_.size())
        return;
    selectedIndex_ = row;
    Q_EMIT selectedIndexChanged(row);
}

void ModeSelectionCoordinator::selectHighlightedMode() {
    if (selectedIndex_ == 0)
        clearModeOverride();
    else if (selectedIndex_ >= 1 && selectedIndex_ <= availableModes_.size())
        setModeOverride(availableModes_[selectedIndex_ - 1]);
    hideModeMenu();
}

void ModeSelectionCoordinator::moveSelectionUp() {
    const int n = int(availableModes_.size());
    selectedIndex_ = selectedIndex_ < 1 ? n : selectedIndex_ - 1;
    Q_EMIT selectedIndexChanged(selectedIndex_);
}

void ModeSelectionCoordinator::moveSelectionDown() {
    const int n = int(availableModes_.size());
    selectedIndex_ = selectedIndex_ >= n ? 0 : selectedIndex_ + 1;
    Q_EMIT selectedIndexChanged(selectedIndex_);
}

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
    if (selectedModeOverride_) {
        for (const Mode& mode : availableModes_) {
            if (mode.id == *selectedModeOverride_)
                return mode;
        }
    }
    return catalog_ ? catalog_->matchingModeForCurrentContext() : std::nullopt;
}

QString ModeSelectionCoordinator::activeModeName() {
    const std::optional<Mode> mode = activeMode();
    return mode ? mode->name : QStringLiteral("Mode OFF");
}

void ModeSelectionCoordinator::setModeOverride(const Mode& mode) {
    if (!database_.saveSelectedModeOverride(mode.id))
        return;
    selectedModeOverride_ = mode.id;
    Q_EMIT selectedModeOverrideChanged();
    NotificationCenter::shared().post(Notifications::modeOverrideDidChange);
}

void ModeSelectionCoordinator::clearModeOverride() {
    if (!database_.clearSelectedModeOverride())
        return;
    selectedModeOverride_.reset();
    Q_EMIT selectedModeOverrideChanged();
    NotificationCenter::shared().post(Notifications::modeOverrideDidChange);
}
