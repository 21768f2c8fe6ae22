/*
 * Joins the clipboard service and the selection service behind the TextDelivery interface, so the
 * dictation can paste, restore and query a captured selection without depending on either one.
 */
#pragma once

#include "session/TextDelivery.h"

class ClipboardService;
class TranscriptionService;

// Delivery through the clipboard and synthetic keys, and the selection captured when a dictation starts.
class ClipboardTextDelivery final : public TextDelivery {
public:
    ClipboardTextDelivery(ClipboardService& clipboard, TranscriptionService& selection);

    void preserveGlobalClipboard() override;
    void afterClipboardSaved(std::function<void()> then) override;
    void clearGlobalClipboardBackup() override;
    void copyToClipboard(const QString& text, bool skipPreservation) override;
    void pasteAtCursor(bool shouldRestoreClipboard) override;
    void scheduleClipboardRestore(double delaySeconds) override;
    void simulateReturnKey() override;
    bool pastePressesReturn() const override;
    void captureSelectedText() override;
    SelectionCapture selectionCapture() const override;
    void clearSelectionCapture() override;
    void restoreOriginalClipboard() override;

private:
    // Both services are borrowed, not owned, and must outlive this object. A reference cannot be
    // rebound, so one delivery stays with the same pair for its whole life.
    ClipboardService& clipboard_;
    TranscriptionService& selection_;
};
