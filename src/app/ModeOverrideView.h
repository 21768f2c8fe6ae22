#pragma once

#include <QWidget>

#include <functional>

class ModeOverrideModel;
class QLabel;
class QMenu;
class QToolButton;

// The popover's "Mode Override": the mode that applies now, and a menu to force one mode for every
// transcription or to switch the override off.
class ModeOverrideView : public QWidget {
    Q_OBJECT
public:
    // clearStoredOverride deletes the stored override and answers whether that worked; by default the
    // history database's.
    explicit ModeOverrideView(ModeOverrideModel& model, std::function<bool()> clearStoredOverride = {},
                              QWidget* parent = nullptr);

    QLabel* currentModeLabel() const { return current_; }
    QToolButton* menuButton() const { return button_; }
    QMenu* menu() const { return menu_; }

    // Redraws from the model; the menu is rebuilt each time it opens.
    void refresh();
    void chooseModeOff();

private:
    void rebuildMenu();

    ModeOverrideModel& model_;
    std::function<bool()> clearStoredOverride_;
    QLabel* current_;
    QToolButton* button_;
    QMenu* menu_;
};
