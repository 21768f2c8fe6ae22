/*
 * Implements RecordingPlayback on QMediaPlayer, forwarding each call and reading the end of the
 * file from the media status.
 */
#include "history/views/RecordingPlayback.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace {

class MediaPlayback final : public RecordingPlayback {
public:
    explicit MediaPlayback(const QUrl& file) {
        player_.setAudioOutput(&output_);
        player_.setSource(file);
    }
    ~MediaPlayback() override { player_.stop(); }

    void play() override { player_.play(); }
    void pause() override { player_.pause(); }
    void seekToStart() override { player_.setPosition(0); }
    qint64 positionMs() const override {
        // Played to the end, the player rests at the start again; the end is the duration then.
        if (player_.mediaStatus() == QMediaPlayer::EndOfMedia)
            return player_.duration();
        return player_.position();
    }
    qint64 durationMs() const override { return player_.duration(); }
    // Replaces the base class's comparison of position and duration, which can never report an end
    // while the duration is unknown.
    bool hasEnded() const override { return player_.mediaStatus() == QMediaPlayer::EndOfMedia; }

private:
    // Declared before player_ and so destroyed after it, because the player keeps a pointer to
    // this output.
    QAudioOutput output_;
    QMediaPlayer player_;
};

} // namespace

namespace RecordingPlaybacks {

std::unique_ptr<RecordingPlayback> make(const QUrl& file) {
    return std::make_unique<MediaPlayback>(file);
}

} // namespace RecordingPlaybacks
