/*
 * Runs the tray icon with its menu and shows the main view either in a popover at the icon or in a
 * detached panel that stays on top. A click goes through handleActivation() to one of the two,
 * depending on isDetached_. Recording notifications drive the menu title and the red pulse;
 * transcripts from notifications or the history fill the menu's last entry. The panel's frame and
 * its open state are kept in the user defaults, so a later run can bring it back. An event filter
 * on both windows notes when the popover hides and when the panel closes.
 */
#include "app/StatusBarController.h"

#include "history/LocalTranscriptionManager.h"

#include "app/MainView.h"
#include "app/PopoverPlacement.h"
#include "core/Notifications.h"
#include "history/LocalTranscriptionManager.h"
#include "platform/Clock.h"
#include "platform/Icons.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "ui/FormText.h"
#include "ui/Theme.h"
#include "ui/WindowBorder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cstdio>

namespace {

const QString statusBarIcon = QStringLiteral("StatusBarIcon");
constexpr int pulseIntervalMs = 1000;
// Has to stay below the pulse interval, so one change of tint is complete before the next begins:
// half a second of fading, then half a second at rest.
constexpr int pulseAnimationMs = 500;
constexpr int detachedRestoreDelayMs = 1000;
// A click on the icon while the popover is open first closes the popover (it is a popup); the same
// click then arrives at the icon, and must not open it again.
constexpr qint64 closingClickMs = 300;
constexpr QSize panelSize{400, 500};

void printLine(const QString& line) {
    // Flushed at once, as standard output is buffered when it goes to a pipe or a file.
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

QScreen* screenAt(const QPoint& point) {
    // No screen contains a point in a gap between monitors; the primary one then serves. The
    // result is still null when there is no screen at all.
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Reads {"x", "y"} or {"width", "height"} from stored data; an error text when it cannot.
std::optional<QJsonObject> readFrameData(const QByteArray& data, QString& error) {
    // Empty data, and valid JSON that is not an object, both give an empty object without an
    // error. Only malformed JSON gives nothing and fills error, so a caller has to check the keys
    // itself.
    if (data.isEmpty())
        return QJsonObject();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isObject())
        return QJsonObject();
    return document.object();
}

} // namespace

StatusBarController::StatusBarController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)), statusItem_(new QSystemTrayIcon(this)),
      menu_(new QMenu), tintAnimation_(new QVariantAnimation(this)) {
    statusItem_->setIcon(Icons::applicationIcon());
    statusItem_->setToolTip(QStringLiteral("Corvellan"));

    QAction* show =
        menu_->addAction(QStringLiteral("Show Corvellan"), this, &StatusBarController::showPopover);
    show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    recordingAction_ =
        menu_->addAction(QStringLiteral("Start Recording"), this, &StatusBarController::toggleRecording);
    recordingAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    menu_->addSeparator();
    transcriptionItem_ =
        menu_->addAction(QString::fromLatin1(lastTranscriptionPrefix) + QStringLiteral("None"));
    transcriptionItem_->setEnabled(false);
    menu_->addSeparator();
    QAction* quit = menu_->addAction(QStringLiteral("Quit"), this, &StatusBarController::quitApp);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    connect(statusItem_, &QSystemTrayIcon::activated, this, &StatusBarController::handleActivation);

    // The change of tint is animated over half a second; a handful of steps is smooth enough for a tray.
    tintAnimation_->setDuration(pulseAnimationMs);
    connect(tintAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Rounded to tenths, a fade from 1.0 to 0.5 draws at most six different icons: 0.73
        // becomes 0.7, and further values that round to 0.7 change nothing. The rounding also
        // makes a finished fade land exactly on 1.0, which pulseTick() compares with.
        const qreal stepped = std::round(value.toReal() * 10) / 10;
        if (tintAlpha_ != stepped)
            setTint(stepped);
    });

    NotificationCenter& center = NotificationCenter::shared();
    center.addObserver(Notifications::recordingStateChanged, this,
                       [this](const Notification& n) { recordingStateChanged(n.userInfo); });
    center.addObserver(Notifications::transcriptionReceived, this,
                       [this](const Notification& n) { transcriptionReceived(n.userInfo); });
    if (deps_.history) {
        connect(deps_.history, &LocalTranscriptionManager::transcriptionsChanged, this,
                &StatusBarController::showNewestFromHistory);
        // Shows what the history holds already; whatever loads later arrives through the signal
        // connected above.
        showNewestFromHistory();
    }

    recordingIndicatorTimer_ = deps_.clock.makeTimer([this] { pulseTick(); }, true);
    detachRestoreTimer_ = deps_.clock.makeTimer([this] { showDetachedPanel(); });
    // The flag is set when a panel opens and cleared when it closes, so a set flag means the panel
    // was open when the last run ended. If the coordinator is still absent when the timer fires,
    // no panel appears.
    if (deps_.defaults.boolValue(QString::fromLatin1(isDetachedKey), false))
        detachRestoreTimer_->start(detachedRestoreDelayMs);

    statusItem_->show();
}

StatusBarController::~StatusBarController() {
    stopRecordingPulse();
    NotificationCenter::shared().removeObservers(this);
    // The two windows and the menu have no parent, so nothing else deletes them with the
    // controller.
    delete popover_.data();
    delete panel_.data();
    delete menu_;
}

void StatusBarController::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Context) {
        const QRect icon = statusItem_->geometry();
        // Some desktops report no geometry for a tray icon; the menu then opens at the pointer.
        menu_->popup(icon.isValid() && !icon.isEmpty() ? icon.center() : QCursor::pos());
        return;
    }
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // A detached panel is brought forward by a click, never toggled away: only closing it ends the
    // detached state.
    if (isDetached_) {
        showPopover();
        return;
    }
    togglePopover();
}

void StatusBarController::togglePopover() {
    if (popover_ && popover_->isVisible()) {
        closePopover();
        return;
    }
    // If the popover hid at 5000 ms, a click at 5120 is taken as the one that closed it and
    // ignored, while one at 5400 opens it again. A negative time means there is no closing to
    // compare with.
    if (popoverClosedAtMs_ >= 0 && deps_.clock.monotonicMs() - popoverClosedAtMs_ < closingClickMs)
        return;
    showPopover();
}

void StatusBarController::showPopover() {
    if (isDetached_) {
        if (panel_ && panel_->isVisible()) {
            panel_->raise();
            panel_->activateWindow();
        } else {
            showDetachedPanel();
        }
        return;
    }
    // Built at the first showing and then kept: closing only hides it, so the main view keeps its
    // state between openings.
    if (!popover_) {
        auto* popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popup->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        MainView* content = deps_.makeMainView();
        content->setParent(popup);
        layout->addWidget(content);
        // Without the filter the time of hiding would not be noted, and togglePopover() would
        // reopen the popover on the click that closed it.
        popup->installEventFilter(this);
        WindowBorder::add(popup);
        popover_ = popup;
    }
    const QRect icon = statusItem_->geometry();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = screenAt(icon.isValid() && !icon.isEmpty() ? icon.center() : pointer);
    // Never smaller than the main view's panel size, even when the layout asks for less.
    const QSize size = popover_->sizeHint().expandedTo(MainView::panelSize);
    popover_->setGeometry(
        PopoverPlacement::frame(icon, pointer, size, screen ? screen->availableGeometry() : QRect()));
    popover_->show();
    popover_->activateWindow();
}

void StatusBarController::closePopover() {
    if (popover_)
        popover_->hide();
}

bool StatusBarController::eventFilter(QObject* watched, QEvent* event) {
    // Catches every way of hiding, the popup's own closing on an outside click as well as
    // closePopover().
    if (watched == popover_ && event->type() == QEvent::Hide)
        popoverClosedAtMs_ = deps_.clock.monotonicMs();
    // The close event comes while the panel still exists, so its geometry can be read before it
    // deletes itself.
    if (watched == panel_ && event->type() == QEvent::Close)
        panelClosed();
    return QObject::eventFilter(watched, event);
}

void StatusBarController::toggleRecording() {
    // Only a request: isRecording_ and the menu title change when recordingStateChanged reports
    // the new state.
    NotificationCenter::shared().post(Notifications::toggleRecordingRequest);
}

void StatusBarController::quitApp() {
    // exit, not quit: quit asks every window to close first, and the main window refuses (it hides to the
    // tray).
    QCoreApplication::exit(0);
}

void StatusBarController::copyTranscription() {
    deps_.pasteboard.clear();
    // The whole transcript, not the shortened line the menu shows.
    deps_.pasteboard.setText(lastTranscript_);
}

void StatusBarController::recordingStateChanged(const QVariantMap& userInfo) {
    const QVariant value = userInfo.value(NotificationKeys::isRecording);
    // A missing value or one of another type is ignored and leaves the state as it was; converting
    // it would turn a missing value into "not recording".
    if (value.typeId() != QMetaType::Bool)
        return;
    isRecording_ = value.toBool();
    updateRecordingMenuTitle();
    if (isRecording_)
        startRecordingPulse();
    else
        stopRecordingPulse();
}

void StatusBarController::updateRecordingMenuTitle() {
    recordingAction_->setText(isRecording_ ? QStringLiteral("Stop Recording")
                                           : QStringLiteral("Start Recording"));
}

void StatusBarController::transcriptionReceived(const QVariantMap& userInfo) {
    const QVariant value = userInfo.value(NotificationKeys::text);
    if (value.typeId() != QMetaType::QString)
        return;
    if (value.toString().isEmpty())
        return;
    // Set before showing: from now on a change in the history no longer replaces the entry.
    received_ = true;
    showLastTranscript(value.toString());
}

void StatusBarController::showNewestFromHistory() {
    // Only until this run's first transcript: that one is newer than anything loaded.
    if (received_ || !deps_.history)
        return;
    if (const std::optional<LocalTranscription> newest = deps_.history->newest())
        showLastTranscript(newest->text);
}

void StatusBarController::showLastTranscript(const QString& text) {
    if (text.isEmpty())
        return;
    lastTranscript_ = text;
    // One line of the transcript, cut to a menu's width; its "&" and tabs would be taken as a shortcut key
    // and a shortcut column.
    QString line = text.simplified();
    const QFontMetrics metrics(menu_->font());
    // Shortened before literal() runs, so the width is measured on the text as it will be read and
    // the cut cannot fall inside what literal() adds.
    line = metrics.elidedText(line, Qt::ElideRight, metrics.averageCharWidth() * 48);
    transcriptionItem_->setText(QString::fromLatin1(lastTranscriptionPrefix) + FormText::literal(line));
    transcriptionItem_->setToolTip(text);
    transcriptionItem_->setEnabled(true);
    // A fresh submenu each time replaces the one of the previous transcript.
    QMenu* old = transcriptionItem_->menu();
    auto* submenu = new QMenu;
    QAction* copy = submenu->addAction(QStringLiteral("Copy"), this, &StatusBarController::copyTranscription);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    transcriptionItem_->setMenu(submenu);
    // Setting the new submenu does not delete the old one. It goes later, from the event loop,
    // because it may still be open or handling an event when a transcript arrives.
    if (old)
        old->deleteLater();
}

// Stopping first makes a repeated "recording" report restart the pulse from full red. The tint is
// set at once because the first tick comes only after a second.
void StatusBarController::startRecordingPulse() {
    stopRecordingPulse();
    setTint(1.0);
    recordingIndicatorTimer_->start(pulseIntervalMs);
}

void StatusBarController::stopRecordingPulse() {
    if (recordingIndicatorTimer_)
        recordingIndicatorTimer_->stop();
    // Stopped before the tint is removed, or a remaining step of the fade would colour the idle
    // icon again.
    tintAnimation_->stop();
    setTint(std::nullopt);
}

void StatusBarController::pulseTick() {
    // Full red fades to half-transparent red and back, one change a second.
    const qreal from = tintAlpha_.value_or(1.0);
    const qreal to = tintAlpha_ == 1.0 ? 0.5 : 1.0;
    tintAnimation_->stop();
    tintAnimation_->setStartValue(from);
    tintAnimation_->setEndValue(to);
    tintAnimation_->start();
}

void StatusBarController::setTint(std::optional<qreal> alpha) {
    // Spares the tray an icon it already shows; an icon that is still null is set regardless.
    if (alpha == tintAlpha_ && !statusItem_->icon().isNull())
        return;
    tintAlpha_ = alpha;
    // At rest the tray shows the program's own icon, as the window and the desktop entry do; while
    // recording, the microphone of that icon pulses red.
    if (!alpha) {
        statusItem_->setIcon(Icons::applicationIcon());
        return;
    }
    QColor color = Palette::shared().dangerRed;
    color.setAlphaF(float(*alpha));
    statusItem_->setIcon(Icons::icon(statusBarIcon, color));
}

void StatusBarController::showDetachedPanel() {
    // The popover goes first, so the two never show the main view together. Without a coordinator
    // the function stops here and leaves the detached state and its stored flag alone.
    closePopover();
    DictationCoordinator* coordinator = deps_.coordinator ? deps_.coordinator() : nullptr;
    if (!coordinator)
        return;
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    // Unlike the popover, the panel is made anew each time and deletes itself on closing.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(QString());
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    MainView* content = deps_.makeMainView();
    content->setParent(panel);
    content->setCoordinator(coordinator);
    layout->addWidget(content, 0, Qt::AlignCenter);
    // The layout is worked out now, before the panel is shown, so its minimum size counts the main
    // view. A minimum of 420 by 460 then gives a panel of 420 by 500.
    panel->layout()->activate();
    panel->resize(panelSize.expandedTo(panel->minimumSizeHint()));
    // Comes after the resize, since centring uses the panel's width and height.
    placePanel(panel);
    panel->installEventFilter(this);
    panel->show();
    panel->raise();
    panel->activateWindow();
    panel_ = panel;
    isDetached_ = true;
    deps_.defaults.setValue(QString::fromLatin1(isDetachedKey), true);
}

// Restores the stored frame only when all four numbers are there and some of it lies on a present
// screen; in every other case the panel is centred on the primary one.
void StatusBarController::placePanel(QWidget* panel) {
    const auto centre = [panel] {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            // On an available area of 1920 by 1040 at the origin the centre is (959, 519), so a
            // panel of 400 by 500 moves to (759, 269).
            panel->move(available.center() - QPoint(panel->width() / 2, panel->height() / 2));
        }
    };
    const QByteArray positionData = deps_.defaults.dataValue(QString::fromLatin1(windowPositionKey));
    if (positionData.isEmpty()) {
        centre();
        return;
    }
    QString error;
    const auto position = readFrameData(positionData, error);
    const auto size = position
                          ? readFrameData(deps_.defaults.dataValue(QString::fromLatin1(windowSizeKey)), error)
                          : std::nullopt;
    if (!position || !size) {
        // Missing size data reads as an empty document, which is no error.
        if (!error.isEmpty())
            printLine(QStringLiteral("Error restoring window position/size: ") + error);
        centre();
        return;
    }
    const QStringList keys{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                           QStringLiteral("height")};
    // Position and size are stored separately and merged here, so one loop can check the four
    // keys. A missing key reads as undefined, which is not a number, and leads to centring.
    QJsonObject all = *position;
    for (auto it = size->begin(); it != size->end(); ++it)
        all.insert(it.key(), it.value());
    for (const QString& key : keys) {
        if (!all.value(key).isDouble()) {
            centre();
            return;
        }
    }
    const QRect frame(int(all.value(keys[0]).toDouble()), int(all.value(keys[1]).toDouble()),
                      int(all.value(keys[2]).toDouble()), int(all.value(keys[3]).toDouble()));
    // The frame may have been saved on a monitor that is gone: with a single screen 1920 wide, a
    // stored x of 2000 meets nothing and the panel is centred. A partial overlap is enough to keep
    // the stored place.
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(frame)) {
            panel->setGeometry(frame);
            return;
        }
    }
    centre();
}

void StatusBarController::panelClosed() {
    if (!panel_)
        return;
    // geometry() leaves out the window decoration, just as setGeometry() does in placePanel(), so
    // the saved frame can be put back without an offset for the title bar.
    const QRect frame = panel_->geometry();
    const QByteArray position =
        QJsonDocument(QJsonObject{{QStringLiteral("x"), frame.x()}, {QStringLiteral("y"), frame.y()}})
            .toJson(QJsonDocument::Compact);
    const QByteArray size = QJsonDocument(QJsonObject{{QStringLiteral("width"), frame.width()},
                                                      {QStringLiteral("height"), frame.height()}})
                                .toJson(QJsonDocument::Compact);
    deps_.defaults.setValue(QString::fromLatin1(windowPositionKey), position);
    deps_.defaults.setValue(QString::fromLatin1(windowSizeKey), size);
    // Only forgets the window, which deletes itself after the close event. With the flag cleared
    // too, the next click on the icon opens the popover again.
    panel_ = nullptr;
    isDetached_ = false;
    deps_.defaults.setValue(QString::fromLatin1(isDetachedKey), false);
}
