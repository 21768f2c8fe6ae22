#pragma once

#include "history/views/FilePanels.h"
#include "history/views/RecordingPlayback.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class SymbolButton;

// The inline player of an expanded history card: play and pause, restart, and save a copy. It follows no
// progress: its state changes only when a button is pressed, so the end of a recording shows at the next
// press of play.
class SimpleAudioPlayer : public QWidget {
    Q_OBJECT
public:
    SimpleAudioPlayer(const QUrl& audioURL, RecordingPlaybackFactory makePlayback, FilePanels& panels,
                      QWidget* parent = nullptr);
    ~SimpleAudioPlayer() override;

    bool isPlaying() const { return isPlaying_; }
    bool hasPlayer() const { return player_ != nullptr; }
    bool isRestartShown() const;

    void togglePlayback();
    void restart();
    void saveCopy();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    QUrl audioURL_;
    RecordingPlaybackFactory makePlayback_;
    FilePanels& panels_;
    std::unique_ptr<RecordingPlayback> player_;
    bool isPlaying_ = false;
    SymbolButton* playButton_;
    SymbolButton* restartButton_;
};
