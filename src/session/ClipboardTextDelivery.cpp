/*
 * Forwards each delivery step to one of two services: the clipboard service does the copying,
 * pasting, key presses and backups, while the selection service holds what was captured from the
 * user's selection. No state is kept here, so any required order of calls rests with the caller
 * and the services.
 */
#include "session/ClipboardTextDelivery.h"

#include "capture/ClipboardService.h"
#include "capture/TranscriptionService.h"

ClipboardTextDelivery::ClipboardTextDelivery(ClipboardService& clipboard, TranscriptionService& selection)
    : clipboard_(clipboard), selection_(selection) {}

void ClipboardTextDelivery::preserveGlobalClipboard() {
    clipboard_.preserveGlobalClipboard();
}

// Called on the class rather than on clipboard_, so the wait is not tied to this object. The
// callback must itself check that whatever it uses still exists when it runs.
void ClipboardTextDelivery::afterClipboardSaved(std::function<void()> then) {
    ClipboardService::afterStartReadEnds(std::move(then));
}

void ClipboardTextDelivery::clearGlobalClipboardBackup() {
    clipboard_.clearGlobalClipboardBackup();
}

void ClipboardTextDelivery::copyToClipboard(const QString& text, bool skipPreservation) {
    clipboard_.copyToClipboard(text, skipPreservation);
}

// A paste that could not be made has been reported to the user by the clipboard service, which also keeps
// the text on the clipboard; the dictation goes on as after a paste.
void ClipboardTextDelivery::pasteAtCursor(bool shouldRestoreClipboard) {
    clipboard_.pasteAtCursor(shouldRestoreClipboard);
}

void ClipboardTextDelivery::scheduleClipboardRestore(double delaySeconds) {
    clipboard_.scheduleClipboardRestore(delaySeconds);
}

void ClipboardTextDelivery::simulateReturnKey() {
    clipboard_.simulateReturnKey();
}

bool ClipboardTextDelivery::pastePressesReturn() const {
    return clipboard_.pressesReturnAfterPaste();
}

// Hands nothing back to the caller; the outcome is read afterwards through selectionCapture().
void ClipboardTextDelivery::captureSelectedText() {
    selection_.getSelectedText();
}

SelectionCapture ClipboardTextDelivery::selectionCapture() const {
    // The values are matched by position, so their order here must follow that of
    // SelectionCapture.
    return {selection_.originalClipboardBeforeAIEdit(), selection_.successfullyCapturedSelectedText(),
            selection_.capturedSelectedTextForCopy()};
}

void ClipboardTextDelivery::clearSelectionCapture() {
    selection_.clearCapture();
}

// Restoring takes both services: the selection service handles the clipboard, and the clipboard
// service handles the primary selection, which is separate from it.
void ClipboardTextDelivery::restoreOriginalClipboard() {
    selection_.restoreOriginalClipboard();
    clipboard_.restorePrimarySelection();
}
