/*
 * Shows a recording's play controls and progress, and saves copies of it. The playback object is
 * created at the first press of Play; until then the widget counts position and duration as 0.
 * togglePlayback, restart, follow and hideEvent change the playback or isPlaying_ and then call
 * refresh, which brings the buttons, progress, time and timer in line. While playing, the timer
 * calls follow, which notices the end. Saving is independent of playback and finishes in a
 * callback that can outlive the widget.
 */
#include "history/views/SimpleAudioPlayer.h"

#include "core/Timestamp.h"
#include "history/views/HistoryWidgets.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

SimpleAudioPlayer::SimpleAudioPlayer(const QUrl& audioURL, RecordingPlaybackFactory makePlayback,
                                     FilePanels& panels, QWidget* parent)
    : QWidget(parent), audioURL_(audioURL), makePlayback_(std::move(makePlayback)), panels_(panels) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    playButton_ = new SymbolButton("play.circle.fill", 32, NamedColor::AppAccentText, tr("Play audio"), this);
    row->addWidget(playButton_);
    auto* title = new QLabel(tr("Audio Recording"), this);
    title->setFont(Theme::systemFont(14, QFont::Medium));
    Theme::followTextColor(title, NamedColor::AppTextPrimary);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(title);
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(8);
    progress_ = new QProgressBar(this);
    // Fixed thousandths instead of milliseconds, so the range need not change when the duration
    // becomes known.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progress_->setAccessibleName(tr("Playback progress"));
    time_ = new QLabel(this);
    time_->setFont(Theme::systemFont(11));
    Theme::followTextColor(time_, NamedColor::AppTextSecondary);
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(time_);
    column->addLayout(progressRow);
    row->addLayout(column, 1);
    auto* save =
        new SymbolButton("arrow.down.circle", 14, NamedColor::AppTextSecondary, tr("Save audio file"), this);
    row->addWidget(save);
    restartButton_ =
        new SymbolButton("goforward", 14, NamedColor::AppTextSecondary, tr("Restart audio"), this);
    row->addWidget(restartButton_);
    connect(playButton_, &QAbstractButton::clicked, this, &SimpleAudioPlayer::togglePlayback);
    connect(restartButton_, &QAbstractButton::clicked, this, &SimpleAudioPlayer::restart);
    connect(save, &QAbstractButton::clicked, this, &SimpleAudioPlayer::saveCopy);
    // Polled only while playing: the progress moves, and the end turns the button back to Play.
    ticks_ = new QTimer(this);
    ticks_->setInterval(200);
    connect(ticks_, &QTimer::timeout, this, &SimpleAudioPlayer::follow);
    refresh();
}

QString SimpleAudioPlayer::timeText() const {
    const qint64 position = player_ ? player_->positionMs() : 0;
    const qint64 duration = player_ ? player_->durationMs() : 0;
    const QString elapsed = formatTimestamp(double(position) / 1000.0);
    return duration > 0 ? elapsed + QStringLiteral(" / ") + formatTimestamp(double(duration) / 1000.0)
                        : elapsed;
}

void SimpleAudioPlayer::follow() {
    // The playback sends no signal at its end, so isPlaying_ stays true until a tick finds it
    // here; the refresh below then stops the timer.
    if (isPlaying_ && player_ && player_->hasEnded())
        isPlaying_ = false;
    refresh();
}

SimpleAudioPlayer::~SimpleAudioPlayer() {
    // Null when Play was never pressed.
    if (player_)
        player_->pause();
}

bool SimpleAudioPlayer::isRestartShown() const {
    // Also true for a recording paused midway or played to its end, since both have a position
    // above 0. An untouched one has nothing to restart.
    return isPlaying_ || (player_ && player_->positionMs() > 0);
}

void SimpleAudioPlayer::togglePlayback() {
    // Created late, so expanding a card does not open its recording until somebody wants to hear
    // it.
    if (!player_)
        player_ = makePlayback_(audioURL_);
    if (isPlaying_) {
        player_->pause();
        isPlaying_ = false;
    } else {
        // At the end, Play starts over: at 10000 of 10000 ms it seeks to the start first, while at
        // 4000 it goes on from there. An unknown duration of 0 never counts as the end.
        const qint64 duration = player_->durationMs();
        if (duration > 0 && player_->positionMs() >= duration)
            player_->seekToStart();
        player_->play();
        isPlaying_ = true;
    }
    refresh();
}

void SimpleAudioPlayer::restart() {
    // The button is hidden until there is a playback, but the method is public and may be called
    // before that.
    if (!player_)
        return;
    player_->seekToStart();
    player_->play();
    isPlaying_ = true;
    refresh();
}

void SimpleAudioPlayer::saveCopy() {
    const QString source = audioURL_.toLocalFile();
    // The panel answers later, when the card may be collapsed and this widget deleted. The
    // callback therefore holds the source path by value and uses the widget only to show an error,
    // if it still exists: the copy is made either way.
    QPointer<SimpleAudioPlayer> self(this);
    panels_.chooseSaveLocation(
        {.title = tr("Save Audio Recording"),
         .fileName = QFileInfo(source).fileName(),
         .nameFilters = {tr("Audio (*.wav *.ogg *.mp3 *.m4a *.flac)"), tr("All files (*)")},
         .defaultSuffix = {},
         .acceptLabel = {},
         .message = {}},
        [self, source](std::optional<QString> target) {
            // No path means the panel was cancelled.
            if (!target)
                return;
            // Never lose the recording: a copy onto itself does nothing, and the target is replaced only
            // by a whole copy.
            if (const auto failure = FileTransfer::copyWhole(source, *target); failure && self)
                showMessage(self, tr("Error"), tr("The recording could not be saved: %1").arg(*failure));
        });
}

// Every change of isPlaying_ must be followed by this call, or the button shows the wrong action
// and the timer keeps its old state.
void SimpleAudioPlayer::refresh() {
    playButton_->setSymbol(isPlaying_ ? "pause.circle.fill" : "play.circle.fill");
    playButton_->setAccessibleName(isPlaying_ ? tr("Pause audio") : tr("Play audio"));
    restartButton_->setVisible(isRestartShown());
    const qint64 duration = player_ ? player_->durationMs() : 0;
    const qint64 position = player_ ? player_->positionMs() : 0;
    // Multiplied before dividing, as whole-number division would otherwise give 0 until the end:
    // 2500 of 10000 ms gives 250. The clamp catches a position outside the duration, and the check
    // avoids dividing by an unknown duration of 0.
    progress_->setValue(duration > 0 ? int(std::clamp(position * 1000 / duration, qint64(0), qint64(1000)))
                                     : 0);
    time_->setText(timeText());
    time_->setAccessibleName(time_->text());
    // follow comes through here too, so each tick during playback starts the next interval, and
    // the tick that finds the end stops the timer.
    if (isPlaying_)
        ticks_->start();
    else
        ticks_->stop();
}

void SimpleAudioPlayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(NamedColor::AppFormBackground, this));
    painter.drawRoundedRect(rect(), 8, 8);
}

void SimpleAudioPlayer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Paused rather than dropped, so the position is kept and Play goes on from it. This also runs
    // when a parent widget is hidden.
    if (player_)
        player_->pause();
    // A hidden player is a collapsed one: it shows its paused state when it comes back.
    isPlaying_ = false;
    refresh();
}
