#pragma once

#include "capture/UnifiedRecordingIndicatorState.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

class Clock;
class ClockTimer;
class KeyboardShortcutService;
class LocalAudioLevelMonitor;
class NotificationCenter;
class QVariantAnimation;
class UnifiedRecordingIndicatorView;
class UserDefaults;

// The floating recording indicator: a frameless window above all others, on every desktop, at the bottom
// centre of the screen with the pointer. It never takes the keyboard focus, so the text cursor stays in
// the application that will receive the text. While it shows a recording or its processing, Escape
// cancels; a processing look left on screen goes away after 15 s.
class UnifiedRecordingIndicatorWindow : public QObject {
    Q_OBJECT
public:
    static constexpr auto indicatorSizeKey = "localRecording.indicatorSize";
    static constexpr int processingGuardMs = 15000;
    static constexpr int bottomMargin = 20;
    static constexpr int fadeInMs = 200;

    struct Environment {
        KeyboardShortcutService& shortcuts;
        LocalAudioLevelMonitor& monitor;
        UserDefaults& defaults;
        Clock& clock;
        NotificationCenter& notifications;
    };

    explicit UnifiedRecordingIndicatorWindow(Environment environment, QObject* parent = nullptr);
    ~UnifiedRecordingIndicatorWindow() override;

    void show(bool isRecording, bool isProcessing, bool isLocal);
    void hide();

    static QSize windowSize(const QString& sizeSetting);
    // Horizontally centred, its bottom edge 20 points above the bottom of the available area.
    static QRect placement(const QRect& availableGeometry, QSize size);

    QWidget* window() const { return window_.get(); }
    UnifiedRecordingIndicatorView* view() const { return view_; }
    UnifiedRecordingIndicatorState& recordingState() { return recordingState_; }
    bool isProcessingGuardRunning() const;
    bool acceptsMouse() const;

    void handleCancelRecording();
    void applySizeSetting();
    void positionWindow();

private:
    void setupWindow();
    void updateState(bool isRecording, bool isProcessing, bool isLocal);
    void startProcessingTimer();
    void processingTimedOut();
    void localProcessingCompleted();
    void setAcceptsMouse(bool accepts);
    void watchScreens();

    Environment env_;
    UnifiedRecordingIndicatorState recordingState_;
    std::unique_ptr<QWidget> window_;
    UnifiedRecordingIndicatorView* view_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
    std::unique_ptr<ClockTimer> processingTimer_;
    bool isInitialized_ = false;
    bool isHiding_ = false;
};
