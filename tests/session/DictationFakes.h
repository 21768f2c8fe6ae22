/*
 * Stands in for the recorder, feedback, delivery, engines and hotkeys with plain public members,
 * so a test sets the answers beforehand and reads the calls afterwards. Nothing here runs on a
 * thread or timer: a callback is either called before the method returns or kept in a member until
 * the test calls it. That lets a test hold a recording start, an alert answer or a transcription
 * open and act in between. The doubles share no state with each other.
 */
#pragma once
// Doubles of the services the dictation coordinator drives. Each records what it was asked, with the
// fake clock's time where the timing matters.

#include "session/DictationEngines.h"
#include "session/DictationFeedback.h"
#include "session/DictationHotkeys.h"
#include "session/DictationRecorder.h"
#include "session/TextDelivery.h"
#include "support/FakeClock.h"

#include <QSet>
#include <QStringList>
#include <map>

#include <algorithm>
#include <functional>
#include <optional>

class FakeRecorder : public DictationRecorder {
public:
    // startRecording leaves this alone, even when it answers true, so a test sets it to make
    // isRecording report a running recording; only stopRecording clears it.
    bool recording = false;
    std::optional<bool> answerStart = true; // none: the test answers later through pendingStart
    std::function<void(bool)> pendingStart;
    // Stands still unless the test changes it; neither starting nor stopping resets it.
    double seconds = 0.0;
    std::optional<QString> file = QStringLiteral("/tmp/recording.wav");
    int starts = 0;
    int stops = 0;

    bool isRecording() const override { return recording; }
    void startRecording(std::function<void(bool)> done) override {
        ++starts;
        if (answerStart)
            done(*answerStart);
        else
            pendingStart = std::move(done);
    }
    void stopRecording(std::function<void()> done) override {
        ++stops;
        // Cleared before done runs, so a callback that asks isRecording already sees the recording
        // as over.
        recording = false;
        done();
    }
    double currentTime() const override { return seconds; }
    std::optional<QString> recordedFileURL() const override { return file; }
    bool heardSpeech() const override { return speech; }
    bool speech = true;
};

class FakeFeedback : public DictationFeedback {
public:
    QStringList calls;
    QList<DictationAlert> alerts;
    // Holds the answer callback of the latest alert only: a second alert replaces the first one's,
    // while both stay in alerts.
    std::function<void(int)> answerAlert;
    bool indicatorVisible = false;

    void showIndicator(bool isRecording, bool isProcessing, bool isLocal) override {
        indicatorVisible = true;
        // Flags are written as 1 or 0, so a local recording that is not processing reads
        // "show(1,0,1)".
        calls << QStringLiteral("show(%1,%2,%3)").arg(isRecording).arg(isProcessing).arg(isLocal);
    }
    void hideIndicator() override {
        indicatorVisible = false;
        calls << "hide";
    }
    void setIndicatorRecording(bool recording, TranscriptionMode mode) override {
        calls << QStringLiteral("recording(%1,%2)")
                     .arg(recording)
                     .arg(mode == TranscriptionMode::local ? "local" : "cloud");
    }
    void setIndicatorProcessing(bool processing, TranscriptionMode mode) override {
        calls << QStringLiteral("processing(%1,%2)")
                     .arg(processing)
                     .arg(mode == TranscriptionMode::local ? "local" : "cloud");
    }
    void playStartSound() override { calls << "startSound"; }
    void playStopSound() override { calls << "stopSound"; }
    void showAlert(const DictationAlert& alert, std::function<void(int)> answered) override {
        alerts << alert;
        answerAlert = std::move(answered);
    }
};

// Logs each clipboard and key step in one list, so a test can check order and timing together. It
// touches no real clipboard.
class FakeDelivery : public TextDelivery {
public:
    explicit FakeDelivery(const FakeClock& clock) : clock_(clock) {}

    // With returnAfterPaste set, pasteAtCursor(true) at 250 ms on the clock gives
    // "paste(1)+return@250".
    QStringList events; // "what@ms"
    SelectionCapture capture;
    bool returnAfterPaste = false;

    std::function<void()> onPreserve; // runs as the clipboard is saved

    void preserveGlobalClipboard() override {
        log("preserve");
        // Called after the log entry, so whatever the hook triggers on this object comes after
        // "preserve" in events.
        if (onPreserve)
            onPreserve();
    }
    void clearGlobalClipboardBackup() override { log("clearBackup"); }
    void copyToClipboard(const QString& text, bool skip) override {
        log(QStringLiteral("copy(%1,%2)").arg(text).arg(skip));
    }
    void pasteAtCursor(bool restore) override {
        log(QStringLiteral("paste(%1)%2").arg(restore).arg(returnAfterPaste ? "+return" : ""));
    }
    void scheduleClipboardRestore(double delay) override {
        log(QStringLiteral("scheduleRestore(%1)").arg(delay));
    }
    void simulateReturnKey() override { log("return"); }
    bool pastePressesReturn() const override { return returnAfterPaste; }
    // Only logs: the selection reported afterwards is whatever the test put in capture.
    void captureSelectedText() override { log("captureSelection"); }
    SelectionCapture selectionCapture() const override { return capture; }
    void clearSelectionCapture() override {
        capture = {};
        log("clearCapture");
    }
    void restoreOriginalClipboard() override { log("restoreOriginal"); }

private:
    void log(const QString& what) { events << QStringLiteral("%1@%2").arg(what).arg(clock_.monotonicMs()); }
    // Held by reference, so the clock must outlive this object, and entries carry its time at the
    // moment of each call.
    const FakeClock& clock_;
};

class FakeEngines : public DictationEngines {
public:
    struct Request {
        QString file;
        TranscriptionMode mode;
        std::optional<QString> language;
    };
    struct Save {
        QString text;
        double duration;
        TranscriptionSource source;
    };

    bool useLocal = false;
    bool localModeEnabled = false;
    bool usableLocalModel = true;
    int navigations = 0;
    QSet<QString> verifiedProviders;
    QList<Request> requests;
    // One slot: a second transcribe before answer replaces the first callback, though requests
    // keeps both.
    std::function<void(EngineResult)> pendingResult;
    QList<Save> saves;
    QStringList localFlags;

    bool shouldUseLocalTranscription() const override { return useLocal; }
    bool isLocalModeEnabled() const override { return localModeEnabled; }
    void setLocalRecording(bool on) override { localFlags << QStringLiteral("recording=%1").arg(on); }
    void setLocalProcessing(bool on) override { localFlags << QStringLiteral("processing=%1").arg(on); }
    bool ensureUsableLocalModel() override { return usableLocalModel; }
    void navigateToLocalModels() override { ++navigations; }
    void anyProviderVerified(const QStringList& ids, std::function<void(bool)> done) override {
        // Answers before returning; one verified id is enough, and an empty list gives false.
        done(std::ranges::any_of(ids, [this](const QString& id) { return verifiedProviders.contains(id); }));
    }
    void transcribe(const QString& file, TranscriptionMode mode, const std::optional<QString>& language,
                    std::function<void(EngineResult)> done) override {
        requests << Request{file, mode, language};
        pendingResult = std::move(done);
    }
    // The language is dropped, so saves cannot show which one was passed.
    void saveTranscription(const QString& text, const std::optional<QString>&, double duration,
                           TranscriptionSource source) override {
        saves << Save{text, duration, source};
    }
    // Answers the pending request.
    void answer(const EngineResult& result) { std::exchange(pendingResult, nullptr)(result); }
};

class FakeHotkeys : public DictationHotkeys {
public:
    struct Pair {
        std::function<void()> press;
        std::function<void()> release;
    };
    std::map<DictationShortcut, Pair> registered;
    int releases = 0;

    void registerShortcut(DictationShortcut shortcut, std::function<void()> onPress,
                          std::function<void()> onRelease) override {
        // try_emplace keeps the first pair: registering the same shortcut again changes nothing
        // until its entry is erased.
        registered.try_emplace(shortcut, Pair{std::move(onPress), std::move(onRelease)});
    }
    void releaseHoldToRecord() override {
        ++releases;
        // Drops both callbacks, so the shortcut can be registered afresh; with no entry this does
        // nothing, yet releases still counts the call.
        registered.erase(DictationShortcut::holdToRecord);
    }
};
