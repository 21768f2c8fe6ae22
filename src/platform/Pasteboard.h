#pragma once

#include <QString>

#include <optional>

// The desktop's clipboard (CLIPBOARD) and its selection of the moment (PRIMARY), as plain text.
class Pasteboard {
public:
    static Pasteboard& shared();

    virtual ~Pasteboard() = default;

    // Nothing when the clipboard holds no text (empty, or only images, files or other data).
    virtual std::optional<QString> text() const = 0;
    // Makes the text the clipboard's only content.
    virtual void setText(const QString& text) = 0;
    virtual void clear() = 0;
    // False where the session lets no program in the background set the clipboard; text is typed then.
    virtual bool canHoldText() const { return true; }
    // Whether some application has read the text set last: pasting fetches it asynchronously, so the
    // clipboard must not change before then.
    virtual bool textWasFetched() const = 0;

    // The text highlighted last, in whichever window that was.
    virtual std::optional<QString> primarySelectionText() const = 0;
    // Makes text the primary selection, for pastes that read it (Shift+Insert in some terminals); its
    // reading counts for textWasFetched like the clipboard's. Nothing gives the selection up.
    virtual void setPrimarySelectionText(const std::optional<QString>& text) = 0;
    // Whether the primary selection is held by the application of the window with the keyboard focus: only
    // then is it that window's selection of the moment rather than text highlighted long ago elsewhere.
    virtual bool focusedWindowHoldsPrimarySelection() const = 0;
};
