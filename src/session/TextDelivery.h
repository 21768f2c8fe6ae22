#pragma once

#include <QString>

#include <functional>
#include <optional>

// The selection captured when a dictation started, and the clipboard text saved before the capture.
struct SelectionCapture {
    std::optional<QString> originalClipboardBeforeAIEdit{};
    bool successfullyCapturedSelectedText = false;
    std::optional<QString> capturedSelectedTextForCopy{};

    // A selection counts as captured when it was found and the clipboard before it was saved.
    bool counts() const {
        return originalClipboardBeforeAIEdit.has_value() && successfullyCapturedSelectedText;
    }

    bool operator==(const SelectionCapture&) const = default;
};

// What the dictation needs to put text into the front application: the clipboard, synthetic keys and the
// capture of the current selection.
class TextDelivery {
public:
    virtual ~TextDelivery() = default;

    // The clipboard from before the dictation, kept for restoring after delivery; read while the
    // recording runs.
    virtual void preserveGlobalClipboard() = 0;
    virtual void clearGlobalClipboardBackup() = 0;
    // Runs then once that clipboard has been read (at once where reading it takes no time).
    virtual void afterClipboardSaved(std::function<void()> then) { then(); }
    virtual void copyToClipboard(const QString& text, bool skipPreservation) = 0;
    virtual void pasteAtCursor(bool shouldRestoreClipboard) = 0;
    virtual void scheduleClipboardRestore(double delaySeconds) = 0;
    virtual void simulateReturnKey() = 0;
    // Whether a paste is followed by a Return of the delivery's own.
    virtual bool pastePressesReturn() const = 0;

    // Captures the front application's selection, once the clipboard of this start has been read; the
    // result is there a moment later (a copy takes about a quarter of a second).
    virtual void captureSelectedText() = 0;
    virtual SelectionCapture selectionCapture() const = 0;
    virtual void clearSelectionCapture() = 0;
    // Puts the clipboard text saved by the capture back.
    virtual void restoreOriginalClipboard() = 0;
};
