#pragma once

#include "history/views/FilePanels.h"
#include "history/views/RecordingPlayback.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QTimer;
class SymbolButton;

// The inline player of an expanded history card: play and pause, restart, and save a copy, with the
// progress and the elapsed and total time while it plays; at the end it offers Play again.
class SimpleAudioPlayer : public QWidget {
    Q_OBJECT
public:
    SimpleAudioPlayer(const QUrl& audioURL, RecordingPlaybackFactory makePlayback, FilePanels& panels,
                      QWidget* parent = nullptr);
    ~SimpleAudioPlayer() override;

    bool isPlaying() const { return isPlaying_; }
    bool hasPlayer() const { return player_ != nullptr; }
    bool isRestartShown() const;
    QString timeText() const; // "0:03 / 0:10"; the total left out while unknown

    void togglePlayback();
    void restart();
    void saveCopy();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void follow();

    QUrl audioURL_;
    RecordingPlaybackFactory makePlayback_;
    FilePanels& panels_;
    std::unique_ptr<RecordingPlayback> player_;
    bool isPlaying_ = false;
    SymbolButton* playButton_;
    SymbolButton* restartButton_;
    QProgressBar* progress_;
    QLabel* time_;
    QTimer* ticks_;
};
