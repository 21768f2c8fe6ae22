#pragma once

#include "capture/DelayedCalls.h"
#include "platform/Pasteboard.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Accessibility;
class FrontmostApplication;
class KeyEventPoster;
struct FocusedElementText;

// Captures the text selected in the focused application when a recording starts, so spoken commands can
// work on it: the focused element's selection through AT-SPI, else the PRIMARY selection while the focused
// window's application holds it, else (only into a window the desktop names that is no terminal) a
// synthetic Ctrl+C, after which the user's clipboard is put straight back, every type of it. The clipboard
// from before is kept so it can be put back after an edit has been pasted.
class TranscriptionService : public QObject {
    Q_OBJECT
public:
    struct Environment {
        Accessibility& accessibility;
        Pasteboard& pasteboard;
        KeyEventPoster& keys;
        FrontmostApplication& frontmost;
        Clock& clock;
    };

    explicit TranscriptionService(Environment environment, QObject* parent = nullptr);

    // done runs on the main thread once the three results are final.
    void getSelectedText(std::function<void()> done = {});
    void restoreOriginalClipboard();
    // Forgets the capture (the text stays wherever it is).
    void clearCapture();

    std::optional<QString> originalClipboardBeforeAIEdit() const { return originalClipboardBeforeAIEdit_; }
    bool successfullyCapturedSelectedText() const { return successfullyCapturedSelectedText_; }
    std::optional<QString> capturedSelectedTextForCopy() const { return capturedSelectedTextForCopy_; }

    // The selection a focused element reports: its selected text, else its value cut to the selected range.
    static std::optional<QString> selectionOf(const FocusedElementText& element);

private:
    void captureFromPrimaryOrCopy(const std::function<void()>& done);
    void capture(const QString& text);
    void copyWithKeys(const std::function<void()>& done);
    // Puts the clipboard from before the capture back; false when there is nothing to put back.
    bool putOriginalClipboardBack();

    Environment env_;
    DelayedCalls delays_;
    std::optional<Pasteboard::Contents> originalClipboard_; // every type, as the recording started
    std::optional<QString> originalClipboardBeforeAIEdit_;
    bool successfullyCapturedSelectedText_ = false;
    std::optional<QString> capturedSelectedTextForCopy_;
    int generation_ = 0;
};
