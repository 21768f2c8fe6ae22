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
    // Whether some application has read the text set last: pasting fetches it asynchronously, so the
    // clipboard must not change before then.
    virtual bool textWasFetched() const = 0;
    virtual std::optional<QString> primarySelectionText() const = 0;
};
