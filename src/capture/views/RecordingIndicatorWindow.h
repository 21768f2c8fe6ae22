#pragma once

#include <QRect>
#include <QWidget>

class Clock;
class LocalAudioLevelMonitor;
class NotificationCenter;
class RecordingIndicatorView;

// The classic floating pill (180 by 50) near the bottom of the main screen; it never takes the focus and
// follows changes of the screen layout. The dictation shows the unified indicator instead.
class RecordingIndicatorWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{180, 50};
    static constexpr int bottomMargin = 60;

    RecordingIndicatorWindow(LocalAudioLevelMonitor& monitor, Clock& clock,
                             NotificationCenter& notifications);

    static QRect placement(const QRect& availableGeometry);
    void positionWindow();
    RecordingIndicatorView* view() const { return view_; }

private:
    RecordingIndicatorView* view_;
};
