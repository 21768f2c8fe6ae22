#pragma once

#include "platform/Pasteboard.h"

#include <QClipboard>

#include <atomic>
#include <memory>

class X11ClipboardReader;

// The desktop clipboard through QClipboard: CLIPBOARD for copy and paste, PRIMARY for the selection; who
// holds PRIMARY is asked of the X server.
class QtPasteboard final : public Pasteboard {
public:
    // holdsText false: the session lets none of the program's windows set the clipboard in the background.
    explicit QtPasteboard(bool holdsText = true);
    ~QtPasteboard() override;

    std::optional<QString> text() const override;
    void setText(const QString& text) override;
    void clear() override;
    std::optional<Contents> contents() const override;
    // On X11 another client's clipboard is read off the GUI thread (X11ClipboardReader), the program's own
    // from Qt's data at once.
    void read(Read what, std::function<void(std::optional<Contents>)> done) const override;
    void setContents(const Contents& contents) override;
    bool canHoldText() const override { return holdsText_; }
    bool textWasFetched() const override;
    std::optional<QString> primarySelectionText() const override;
    void setPrimarySelectionText(const std::optional<QString>& text) override;
    bool focusedWindowHoldsPrimarySelection() const override;

private:
    bool holdsText_;
    void put(const QString& text, QClipboard::Mode mode);
    void freshFlag();

    std::optional<QString> lastClipboardText_; // the text of the flag, while only the clipboard has it
    mutable std::unique_ptr<X11ClipboardReader> reader_; // made at the first read on X11
    std::shared_ptr<std::atomic<bool>> fetched_ = std::make_shared<std::atomic<bool>>(false);
};
