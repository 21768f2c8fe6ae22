#pragma once

#include "session/TranscriptionMode.h"

#include <QString>
#include <QStringList>

#include <functional>

// A modal question with its buttons; the first button is the default.
struct DictationAlert {
    enum class Style { informational, warning };

    Style style = Style::informational;
    QString messageText{};
    QString informativeText{};
    QStringList buttons{};

    bool operator==(const DictationAlert&) const = default;
};

// What the dictation shows the user: the floating recording indicator, the cue sounds and its alerts.
class DictationFeedback {
public:
    virtual ~DictationFeedback() = default;

    virtual void showIndicator(bool isRecording, bool isProcessing, bool isLocal) = 0;
    virtual void hideIndicator() = 0;
    // The indicator's shared recording state.
    virtual void setIndicatorRecording(bool recording, TranscriptionMode mode) = 0;
    virtual void setIndicatorProcessing(bool processing, TranscriptionMode mode) = 0;

    virtual void playStartSound() = 0;
    virtual void playStopSound() = 0;

    // Shows the alert in front of every window; answered(index of the button chosen) when it closes.
    virtual void showAlert(const DictationAlert& alert, std::function<void(int button)> answered) = 0;
};
