#pragma once

#include "capture/DelayedCalls.h"
#include "capture/TerminalApplications.h"
#include "platform/Pasteboard.h"

#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class Accessibility;
class FrontmostApplication;
class KeyEventPoster;
class NotificationCenter;
class SettingsManager;
class UserDefaults;

// Puts dictated text into the focused application: the text goes on the clipboard, then a synthetic
// Ctrl+V (Ctrl+Shift+V into most terminals, Shift+Insert with the text also as the primary selection into
// xterm and its kin) and optionally Return; afterwards the user's own clipboard (every type it held) and
// primary selection come back, once the target has fetched the pasted text. Where the session lets it set
// no clipboard, the text is typed instead. Every wait is a timer; the thread never sleeps, and the
// clipboard is read while the recording runs, without holding the thread up.
class ClipboardService : public QObject {
    Q_OBJECT
public:
    static constexpr auto alsoKeepOnClipboardKey = "alsoKeepOnClipboard";
    static constexpr auto returnModeKey = "tool_return_mode_enabled";
    static constexpr int fetchWaitLimitMs = 2000;

    struct Environment {
        Pasteboard& pasteboard;
        KeyEventPoster& keys;
        FrontmostApplication& frontmost;
        Accessibility& accessibility;
        UserDefaults& defaults;
        Clock& clock;
        NotificationCenter& notifications;
    };

    // Process-wide: the clipboard as the recording started, every type it held (read once, while the
    // recording runs); what of it comes back after the delivery; and whether that restore is pending.
    static inline std::optional<Pasteboard::Contents> clipboardAtStart;
    static inline std::optional<Pasteboard::Contents> globalClipboard;
    static inline bool isGlobalRestoreScheduled = false;
    // The text the last delivery put on the clipboard, until the user's text is back; and whether a
    // dictation that started meanwhile relies on the same saved text.
    static inline std::optional<QString> deliveredText;
    static inline bool isBackupShared = false;

    ClipboardService(SettingsManager& settings, Environment environment, QObject* parent = nullptr);

    // Starts reading the clipboard as a recording starts, to put it back after the delivery.
    void preserveGlobalClipboard();
    static void preserveGlobalClipboard(Pasteboard& pasteboard);
    // Runs then once clipboardAtStart holds the clipboard of this start: at once when it has been read,
    // after the read under way, or after a read of its own where the start kept nothing for a restore.
    // Each start's read serves one call.
    static void afterClipboardRead(Pasteboard& pasteboard, std::function<void()> then);
    // Runs then once the read of this start has ended, at once when none is under way: a delivery puts its
    // text on the clipboard only after it, or a late answer of a slow owner could be taken for the user's.
    static void afterStartReadEnds(std::function<void()> then);
    // The clipboard read at the last start is of no more use: the next capture reads it afresh.
    static void forgetClipboardAtStart();
    // Drops the process-wide backup, its pending restore and this service's saved content, so nothing is
    // put back after the current dictation.
    void clearGlobalClipboardBackup();

    void copyToClipboard(const QString& text, bool skipPreservation);
    // done gets nothing when the keys were posted, else the reason, which the user has been told; a paste
    // that could not be made leaves the dictated text on the clipboard and cancels the restore.
    void pasteAtCursor(bool shouldRestoreClipboard,
                       std::function<void(std::expected<void, QString>)> done = {});
    void scheduleClipboardRestore(double delaySeconds);
    void simulateReturnKey();
    // The user's switch for Return after every paste; the paste presses it itself.
    bool pressesReturnAfterPaste() const;
    void requestAccessibilityAccess();

    void preserveClipboard();
    void restoreClipboard();
    // Puts back the primary selection a Shift+Insert paste replaced; nothing when none did.
    void restorePrimarySelection();
    std::optional<QString> previousClipboardContent() const { return previousClipboardContent_; }
    bool isCheckingPermission() const { return isCheckingPermission_; }

protected:
    virtual void showAccessibilityAlert();

private:
    bool isTerminalApp() const;
    bool isTrusted() const;
    void failPaste(const QString& reason, const std::function<void(std::expected<void, QString>)>& done,
                   bool onClipboard = true);
    void postKeys(TerminalApplications::PasteKeys keys, bool shouldRestore,
                  std::function<void(std::expected<void, QString>)> done);
    void typeAtCursor(std::function<void(std::expected<void, QString>)> done);
    // Presses Return after waitMs when the user asked for it after every paste, then runs then.
    void pressReturnThen(int waitMs, int holdMs, std::function<void()> then);
    QString handPasteKeys();
    void offerAsPrimarySelection();
    // Runs action once the target has read the pasted text, or after the wait limit.
    void afterTextFetched(std::function<void()> action, int waitedMs = 0);
    void restoreGlobalClipboard();
    static void dropGlobalBackup();
    static void readClipboardAtStart(Pasteboard& pasteboard, bool forRestore);

    enum class StartRead { none, reading, done };
    static inline StartRead startRead_ = StartRead::none;
    static inline QList<std::function<void()>> afterStartRead_;
    static inline QList<std::function<void()>> afterStartReadEnds_;
    static inline int startReadGeneration_ = 0;

    SettingsManager& settings_;
    Environment env_;
    DelayedCalls delays_;
    std::optional<QString> previousClipboardContent_;
    QString copiedText_; // what the next paste delivers
    bool isRestoringClipboard_ = false;
    bool isCheckingPermission_ = false;
    bool lastPasteFailed_ = false;
    std::optional<QString> primaryBeforePaste_; // set while the pasted text is also the primary selection
};
