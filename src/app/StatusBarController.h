#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class DictationCoordinator;
class LocalTranscriptionManager;
class MainView;
class Pasteboard;
class QAction;
class QMenu;
class QVariantAnimation;
class QWidget;
class UserDefaults;

// The program's icon in the desktop's tray. A left click opens or closes the popover (or brings the
// detached panel forward), a right click pops up a small menu: show, start or stop recording, the last
// transcription with a copy action, quit. The icon pulses red while a recording runs.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* windowPositionKey = "DetachablePanelPosition";
    static constexpr const char* windowSizeKey = "DetachablePanelSize";
    static constexpr const char* isDetachedKey = "IsPanelDetached";
    static constexpr const char* lastTranscriptionPrefix = "Last Transcription: ";

    struct Dependencies {
        UserDefaults& defaults;
        Pasteboard& pasteboard;
        Clock& clock;
        // Makes the content of the popover or of the detached panel.
        std::function<MainView*()> makeMainView;
        // The dictation coordinator, when it exists.
        std::function<DictationCoordinator*()> coordinator;
        // The history, when there is one: its newest entry is the last transcription until a new one comes.
        LocalTranscriptionManager* history = nullptr;
    };

    explicit StatusBarController(Dependencies dependencies, QObject* parent = nullptr);
    ~StatusBarController() override;

    QSystemTrayIcon* statusItem() const { return statusItem_; }
    QMenu* statusBarMenu() const { return menu_; }
    QAction* recordingAction() const { return recordingAction_; }
    QAction* transcriptionMenuItem() const { return transcriptionItem_; }
    QWidget* popover() const { return popover_; }
    QWidget* panelWindow() const { return panel_; }
    bool isDetached() const { return isDetached_; }
    bool isRecording() const { return isRecording_; }
    // The alpha of the red tint now; none while the icon is untinted.
    std::optional<qreal> tintAlpha() const { return tintAlpha_; }

    // What the clicks do.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);
    void showPopover();
    void togglePopover();
    void toggleRecording();
    void quitApp();
    void copyTranscription();
    void showDetachedPanel();

private:
    void recordingStateChanged(const QVariantMap& userInfo);
    void transcriptionReceived(const QVariantMap& userInfo);
    void showNewestFromHistory();
    void showLastTranscript(const QString& text);
    void updateRecordingMenuTitle();
    void startRecordingPulse();
    void stopRecordingPulse();
    void pulseTick();
    void setTint(std::optional<qreal> alpha);
    void closePopover();
    void placePanel(QWidget* panel);
    void panelClosed();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Dependencies deps_;
    QSystemTrayIcon* statusItem_;
    QMenu* menu_;
    QAction* recordingAction_ = nullptr;
    QString lastTranscript_;
    bool received_ = false;
    QAction* transcriptionItem_ = nullptr;
    QPointer<QWidget> popover_;
    QPointer<QWidget> panel_;
    bool isDetached_ = false;
    bool isRecording_ = false;
    std::optional<qreal> tintAlpha_;
    qint64 popoverClosedAtMs_ = -1;
    std::unique_ptr<ClockTimer> recordingIndicatorTimer_;
    std::unique_ptr<ClockTimer> detachRestoreTimer_;
    QVariantAnimation* tintAnimation_;
};
