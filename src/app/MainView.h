#pragma once

#include "session/AppState.h"
#include "ui/Theme.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class DictationCoordinator;
class HotkeyRegistrar;
class ModeSelectionCoordinator;
class Pasteboard;
class PermissionService;
class QLabel;
class QPushButton;
class QScrollArea;

// The content of the tray popover and of the detached panel: the last delivered transcript with a copy
// button (only while the dictation's state is a success), the smartkey recorders, the mode override,
// the two permission rows and the button that opens the main window.
class MainView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize panelSize{340, 520};

    struct Services {
        HotkeyRegistrar& hotkeys;
        Pasteboard& pasteboard;
        ModeSelectionCoordinator* modeSelection = nullptr; // none: no mode override picker
        std::function<void()> showMainWindow;     // used when no open-main-window handler is installed
        PermissionService* permissions = nullptr; // none: the permission check shows both as missing
    };

    explicit MainView(Services services, QWidget* parent = nullptr);

    // The coordinator whose state is shown; none shows no transcript.
    void setCoordinator(DictationCoordinator* coordinator);

    // The smartkey rows: label text and shortcut name, in order.
    static QList<std::pair<QString, QString>> smartkeyRows();

    QWidget* transcriptSection() const { return transcriptSection_; }
    QLabel* transcriptLabel() const { return transcript_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* microphoneButton() const { return microphone_; }
    QPushButton* accessibilityButton() const { return accessibility_; }

    void copyTranscript();
    void openMainWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showState(const AppState& state);
    QWidget* buildTranscriptSection();
    QWidget* buildSettingsSection();
    QPushButton* permissionRow(const QString& symbol, const QString& text);
    // Colours the label now and again whenever the scheme changes.
    QLabel* tint(QLabel* label, NamedColor color);
    void themed(std::function<void()> apply);

    Services services_;
    QPointer<DictationCoordinator> coordinator_;
    QWidget* transcriptSection_ = nullptr;
    QLabel* transcript_ = nullptr;
    QScrollArea* transcriptScroll_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* microphone_ = nullptr;
    QPushButton* accessibility_ = nullptr;
    QList<std::function<void()>> themed_;
    bool applyingTheme_ = false;
};
