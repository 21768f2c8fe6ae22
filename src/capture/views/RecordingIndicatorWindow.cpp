/*
 * Puts the classic indicator view into a frameless window that stays on top, and keeps that window
 * at the bottom middle of the primary screen. The position is worked out again when a screen's
 * available area changes, a screen is added or another screen becomes the primary one.
 */
#include "capture/views/RecordingIndicatorWindow.h"

#include "capture/views/RecordingIndicatorView.h"
#include "platform/Clock.h"
#include "platform/FloatingWindow.h"
#include "platform/NotificationCenter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

RecordingIndicatorWindow::RecordingIndicatorWindow(LocalAudioLevelMonitor& monitor, Clock& clock,
                                                   NotificationCenter& notifications)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      view_(new RecordingIndicatorView(monitor, clock, notifications, {}, this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(windowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    FloatingWindow::showOnAllDesktops(this);
    positionWindow();
    // This covers the screens present now; the screenAdded handler below does the same for later
    // ones.
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::availableGeometryChanged, this, &RecordingIndicatorWindow::positionWindow);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &RecordingIndicatorWindow::positionWindow);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &RecordingIndicatorWindow::positionWindow);
        positionWindow();
    });
}

// An available area of 1920 by 1040 at the origin gives x = (1920 - 180) / 2 = 870 and y = 1040 -
// 60 - 50 = 930.
QRect RecordingIndicatorWindow::placement(const QRect& available) {
    return QRect(available.x() + (available.width() - windowSize.width()) / 2,
                 available.y() + available.height() - bottomMargin - windowSize.height(), windowSize.width(),
                 windowSize.height());
}

void RecordingIndicatorWindow::positionWindow() {
    // With no primary screen the window stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(placement(screen->availableGeometry()));
}
