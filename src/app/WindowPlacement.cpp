/*
 * Computes window rectangles from the screens' available areas and converts them to and from their
 * stored text. Only Screens::current asks the system for its screens; the other functions work on
 * the Screens value they are given. Visibility and the choice of a target screen both rest on the
 * overlap area, and a frame that overlaps no screen goes to mainFrame.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>

namespace WindowPlacement {

namespace {

// The product is taken in 64 bits, since frames read from text can have sides of up to a million,
// whose area does not fit an int.
qint64 area(const QRect& r) {
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

qint64 overlap(const QRect& a, const QRect& b) {
    return area(a.intersected(b));
}

// One axis of the clamp: keep the length, move the start so the far edge fits, then the near edge.
int clampStart(int start, int length, int visibleStart, int visibleLength) {
    const int visibleEnd = visibleStart + visibleLength;
    if (start + length > visibleEnd)
        start = visibleEnd - length;
    // The near edge comes last and so wins when the length does not fit: the title bar side stays
    // on the screen and the far side runs over.
    if (start < visibleStart)
        start = visibleStart;
    return start;
}

} // namespace

QRect Screens::mainFrame() const {
    // An index outside the list falls back to the first screen.
    if (mainIndex && *mainIndex >= 0 && *mainIndex < visibleFrames.size())
        return visibleFrames.at(*mainIndex);
    return visibleFrames.isEmpty() ? QRect() : visibleFrames.first();
}

Screens Screens::current() {
    Screens screens;
    const QList<QScreen*> all = QGuiApplication::screens();
    for (QScreen* screen : all)
        screens.visibleFrames.append(screen->availableGeometry());
    const qsizetype primary = all.indexOf(QGuiApplication::primaryScreen());
    if (primary >= 0)
        screens.mainIndex = int(primary);
    return screens;
}

bool isFrameVisible(const QRect& frame, const Screens& screens) {
    // Leaving here for an empty frame also keeps the division below from dividing by zero.
    const qint64 own = area(frame);
    if (own == 0)
        return false;
    for (const QRect& visible : screens.visibleFrames) {
        // Each screen is judged alone, so a frame split evenly over two screens fails. A frame
        // 1020 wide that sticks out 255 to the left has 765 / 1020 = 0.75 inside and just passes.
        if (double(overlap(visible, frame)) / double(own) >= visibleShare)
            return true;
    }
    return false;
}

QRect adjustFrameToVisibleScreen(const QRect& frame, const Screens& screens) {
    QRect target = screens.mainFrame();
    qint64 best = 0;
    for (const QRect& visible : screens.visibleFrames) {
        const qint64 shared = overlap(visible, frame);
        // The strict comparison keeps the main screen at zero overlap and the earlier screen on a
        // tie.
        if (shared > best) {
            best = shared;
            target = visible;
        }
    }
    int width = frame.width();
    int height = frame.height();
    // On a screen 1920 wide, a frame 2000 wide at x 100 shrinks to 1880 and then moves to x 40. A
    // frame exactly as wide as the screen keeps its width.
    if (target.width() < width)
        width = target.width() - screenMargin;
    if (target.height() < height)
        height = target.height() - screenMargin;
    const int x = clampStart(frame.x(), width, target.x(), target.width());
    const int y = clampStart(frame.y(), height, target.y(), target.height());
    return QRect(x, y, width, height);
}

QRect centeredFrame(const QSize& size, const Screens& screens) {
    const QRect visible = screens.mainFrame();
    // Flooring rounds the same way for a size larger than the screen: a difference of -21 gives
    // -11, where plain truncation would give -10.
    const int x = visible.x() + int(std::floor((visible.width() - size.width()) * 0.5));
    const int y = visible.y() + int(std::floor((visible.height() - size.height()) * 0.5));
    return QRect(QPoint(x, y), size);
}

QString frameToString(const QRect& frame) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

QRect frameFromString(const QString& text) {
    // Whole or decimal numbers are accepted, a minus sign only in the position, and nothing but
    // spaces around the braces.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*\{\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\}\s*,)"
                       R"(\s*\{\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    double values[4];
    for (int i = 0; i < 4; ++i) {
        values[i] = match.captured(i + 1).toDouble();
        // Screen coordinates far beyond any display are as unreadable as text that is not a frame.
        if (!std::isfinite(values[i]) || std::abs(values[i]) > 1e6)
            return {};
    }
    // The limit above keeps these conversions within an int. Halves round away from zero, so
    // "{{10.5, -20}, {1020, 640}}" gives x 11.
    return QRect(int(std::lround(values[0])), int(std::lround(values[1])), int(std::lround(values[2])),
                 int(std::lround(values[3])));
}

QString pointToString(const QPoint& point) {
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

} // namespace WindowPlacement
