#pragma once

#include <QWidget>

class ModeSelectionCoordinator;
class QLabel;
class QMenu;
class QToolButton;

// The popover's "Mode Override": the mode that applies now, and a menu to force one mode for every
// transcription or to switch the override off.
class ModeOverrideView : public QWidget {
    Q_OBJECT
public:
    explicit ModeOverrideView(ModeSelectionCoordinator& coordinator, QWidget* parent = nullptr);

    QLabel* currentModeLabel() const { return current_; }
    QToolButton* menuButton() const { return button_; }
    QMenu* menu() const { return menu_; }

    // Redraws from the coordinator; the menu is rebuilt each time it opens.
    void refresh();

protected:
    // The mode follows the application in front, which changes while the popover is closed.
    void showEvent(QShowEvent* event) override;

private:
    void rebuildMenu();

    ModeSelectionCoordinator& coordinator_;
    QLabel* current_;
    QToolButton* button_;
    QMenu* menu_;
};
