#pragma once

#include <QUrl>

#include <functional>
#include <memory>

// Plays one recording file; the player view reads where it stands while it plays.
class RecordingPlayback {
public:
    virtual ~RecordingPlayback() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekToStart() = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0; // 0 while unknown
    // Played to the end.
    virtual bool hasEnded() const {
        const qint64 duration = durationMs();
        return duration > 0 && positionMs() >= duration;
    }
};

using RecordingPlaybackFactory = std::function<std::unique_ptr<RecordingPlayback>(const QUrl& file)>;

namespace RecordingPlaybacks {
// The desktop's player (Qt Multimedia) on the default output.
std::unique_ptr<RecordingPlayback> make(const QUrl& file);
} // namespace RecordingPlaybacks
