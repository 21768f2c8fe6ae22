/*
 * Builds the floating indicator window on the first show() and then drives it from calls,
 * notifications, a setting and screen changes. State goes into recordingState_, which the view is
 * constructed with, at once; showing and hiding the window are posted to the event loop, so a
 * hide() followed by a show() takes effect in that order. A guard timer runs while processing and,
 * when it fires, clears the state and hides the window. Settings and screen changes end in
 * positionWindow(), which works from the window's current size.
 */
#include "capture/views/UnifiedRecordingIndicatorWindow.h"

#include "capture/KeyboardShortcutService.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/views/UnifiedRecordingIndicatorView.h"
#include "core/Notifications.h"
#include "platform/Clock.h"
#include "platform/FloatingWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>

UnifiedRecordingIndicatorWindow::UnifiedRecordingIndicatorWindow(Environment environment, QObject* parent)
    : QObject(parent), env_(environment) {}

UnifiedRecordingIndicatorWindow::~UnifiedRecordingIndicatorWindow() {
    // The observers added in setupWindow() capture a bare this, so they must be gone before the
    // object is.
    env_.notifications.removeObservers(this);
}

QSize UnifiedRecordingIndicatorWindow::windowSize(const QString& sizeSetting) {
    if (sizeSetting == QLatin1String("small"))
        return {200, 60};
    if (sizeSetting == QLatin1String("large"))
        return {360, 100};
    // Any other text, "medium" included, falls through to the middle size.
    return {280, 80};
}

QRect UnifiedRecordingIndicatorWindow::placement(const QRect& available, QSize size) {
    // For an available area of 1920 by 1040 at the origin and a size of 280 by 80, x is (1920 -
    // 280) / 2 = 820 and y is 1040 - 20 - 80 = 940. Adding y() and height() avoids
    // QRect::bottom(), which is one less than the true edge.
    const int x = available.x() + (available.width() - size.width()) / 2;
    const int y = available.y() + available.height() - bottomMargin - size.height();
    return QRect(QPoint(x, y), size);
}

// Runs its body once, however often show() is called; a second pass would double the connections
// and observers. The window has to exist before the size, mouse and position helpers are called,
// since they do nothing without it.
void UnifiedRecordingIndicatorWindow::setupWindow() {
    if (isInitialized_)
        return;
    isInitialized_ = true;
    window_ =
        std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                               Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setFocusPolicy(Qt::NoFocus);
    window_->setWindowTitle(tr("Recording"));
    view_ = new UnifiedRecordingIndicatorView(recordingState_, env_.monitor, env_.defaults, env_.clock,
                                              env_.notifications, window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Clicks pass through until show() is called for a recording.
    setAcceptsMouse(false);
    FloatingWindow::showOnAllDesktops(window_.get());

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(fadeInMs);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // The window is the context object because fade_, a child of this, is destroyed after window_;
    // the connection then ends with the window and the lambda cannot touch a dead one.
    connect(fade_, &QVariantAnimation::valueChanged, window_.get(),
            [this](const QVariant& value) { window_->setWindowOpacity(value.toDouble()); });

    applySizeSetting();
    // Runs for a change of any key and simply reapplies the size. Queuing it lets the code that
    // changed the value finish first.
    connect(&env_.defaults, &UserDefaults::valueChanged, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { applySizeSetting(); }, Qt::QueuedConnection);
    });
    watchScreens();
    env_.notifications.addObserver(Notifications::localProcessingStarted, this,
                                   [this](const Notification&) { startProcessingTimer(); });
    env_.notifications.addObserver(Notifications::localProcessingCompleted, this,
                                   [this](const Notification&) { localProcessingCompleted(); });

    // The destructor does not withdraw this callback, so it holds a QPointer, which turns null
    // when the indicator is destroyed.
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    env_.shortcuts.registerCancelRecordingShortcut([self] {
        if (self)
            self->handleCancelRecording();
    });
}

// Follows the screens present now and those added later. Repositioning is queued, so it runs after
// the handlers of the screen signal have returned. A removed screen's own connection ends when Qt
// deletes the QScreen.
void UnifiedRecordingIndicatorWindow::watchScreens() {
    const auto reposition = [this] {
        QMetaObject::invokeMethod(
            this, [this] { positionWindow(); }, Qt::QueuedConnection);
    };
    const auto watch = [this, reposition](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, reposition);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watch, reposition](QScreen* screen) {
        watch(screen);
        reposition();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, reposition);
}

// State, mouse handling and the cancel shortcut change before this returns; the window itself
// appears on a later turn of the event loop. A call without recording leaves the mouse setting as
// it was.
void UnifiedRecordingIndicatorWindow::show(bool isRecording, bool isProcessing, bool isLocal) {
    setupWindow();
    updateState(isRecording, isProcessing, isLocal);
    if (isRecording)
        setAcceptsMouse(true);
    env_.shortcuts.setCancelShortcutActive(true);
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->window_)
                return;
            QWidget* window = self->window_.get();
            // A visible window is just brought forward, so going from recording to processing
            // neither restarts the fade nor moves it to another screen.
            if (window->isVisible()) {
                window->raise();
                return;
            }
            self->positionWindow();
            // Opacity must be zero before show(), or the window would flash at full strength
            // before the fade begins.
            window->setWindowOpacity(0.0);
            window->show();
            window->raise();
            self->fade_->start();
        },
        Qt::QueuedConnection);
}

void UnifiedRecordingIndicatorWindow::updateState(bool isRecording, bool isProcessing, bool isLocal) {
    // Read before the update, as the timer reacts to the change and not to the value. Repeated
    // calls with processing still on therefore do not extend the guard.
    const bool wasProcessing = recordingState_.isProcessing();
    recordingState_.update(isRecording, isProcessing,
                           isLocal ? UnifiedRecordingIndicatorState::TranscriptionMode::local
                                   : UnifiedRecordingIndicatorState::TranscriptionMode::cloud);
    if (isProcessing && !wasProcessing)
        startProcessingTimer();
    else if (!isProcessing && wasProcessing)
        processingTimer_.reset();
    env_.shortcuts.enableModeOptionsShortcut();
}

void UnifiedRecordingIndicatorWindow::hide() {
    // Further calls are dropped until the posted step below has run and cleared the flag.
    if (isHiding_)
        return;
    isHiding_ = true;
    setAcceptsMouse(false);
    // Escape belongs to the other applications again.
    env_.shortcuts.setCancelShortcutActive(false);
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            if (self->window_) {
                // A fade still running would go on changing the opacity of the hidden window.
                self->fade_->stop();
                self->window_->hide();
            }
            self->isHiding_ = false;
        },
        Qt::QueuedConnection);
}

// Assigning the new timer destroys the previous one, so each call starts a full 15000 ms again.
// That includes a localProcessingStarted notification arriving after updateState() has already
// started the guard.
void UnifiedRecordingIndicatorWindow::startProcessingTimer() {
    processingTimer_ = env_.clock.makeTimer([this] { processingTimedOut(); });
    processingTimer_->start(processingGuardMs);
}

bool UnifiedRecordingIndicatorWindow::isProcessingGuardRunning() const {
    return processingTimer_ && processingTimer_->isActive();
}

void UnifiedRecordingIndicatorWindow::processingTimedOut() {
    // Cleared first because hide() returns early while the flag is set. The update keeps the
    // transcription mode and drops both activity flags.
    isHiding_ = false;
    recordingState_.update(false, false, recordingState_.transcriptionMode());
    hide();
}

// Ends the guard and clears the state at once, then posts hide(), which posts the actual hiding in
// turn. The window thus goes two queued steps later.
void UnifiedRecordingIndicatorWindow::localProcessingCompleted() {
    processingTimer_.reset();
    recordingState_.update(false, false, recordingState_.transcriptionMode());
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->hide();
        },
        Qt::QueuedConnection);
}

// Acts only while recording and changes no state itself: it posts a toggle request marked as
// cancelled by the user and leaves the rest to the observers of that notification.
void UnifiedRecordingIndicatorWindow::handleCancelRecording() {
    if (!recordingState_.isRecording())
        return;
    env_.notifications.post(Notifications::toggleRecordingRequest, nullptr,
                            {{NotificationKeys::userCancelled, true}});
}

void UnifiedRecordingIndicatorWindow::applySizeSetting() {
    if (!window_)
        return;
    // Size before position, since the placement is computed from window_->size(). An unset value
    // counts as medium.
    window_->setFixedSize(windowSize(env_.defaults.stringValue(indicatorSizeKey, QStringLiteral("medium"))));
    positionWindow();
}

void UnifiedRecordingIndicatorWindow::positionWindow() {
    if (!window_)
        return;
    // screenAt() gives null when the pointer lies on no screen; the primary screen stands in, and
    // with no screen at all the window stays where it is.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window_->setGeometry(placement(screen->availableGeometry(), window_->size()));
}

void UnifiedRecordingIndicatorWindow::setAcceptsMouse(bool accepts) {
    if (window_)
        window_->setAttribute(Qt::WA_TransparentForMouseEvents, !accepts);
}

bool UnifiedRecordingIndicatorWindow::acceptsMouse() const {
    // False as well before the window has been built.
    return window_ && !window_->testAttribute(Qt::WA_TransparentForMouseEvents);
}
