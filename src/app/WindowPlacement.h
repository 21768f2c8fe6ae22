#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// Where the main window goes: its saved frame when enough of it is on a screen, else the centre of the
// main screen. Pure geometry on the screens' available areas, so it can be reasoned about without a display.
namespace WindowPlacement {

inline constexpr QSize mainWindowSize{1020, 640};
inline constexpr double visibleShare = 0.75;
inline constexpr int screenMargin = 40;

// The screens as the placement sees them: each one's available area, and which one is the main screen.
struct Screens {
    QList<QRect> visibleFrames;
    std::optional<int> mainIndex;

    QRect mainFrame() const; // the main screen, else the first, else an empty rectangle
    static Screens current();
};

// True when at least 75 % of frame lies on one screen's available area. A frame without area never is.
bool isFrameVisible(const QRect& frame, const Screens& screens);

// frame moved (and shrunk when wider or taller than the screen) into the available area of the screen
// it overlaps most, or of the main screen when it overlaps none.
QRect adjustFrameToVisibleScreen(const QRect& frame, const Screens& screens);

// A frame of size centred in the main screen's available area.
QRect centeredFrame(const QSize& size, const Screens& screens);

// The stored text forms, "{{x, y}, {w, h}}" and "{x, y}". Unreadable text reads as an empty rectangle.
QString frameToString(const QRect& frame);
QRect frameFromString(const QString& text);
QString pointToString(const QPoint& point);

} // namespace WindowPlacement
