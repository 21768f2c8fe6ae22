#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// The desktop's clipboard (CLIPBOARD) and its selection of the moment (PRIMARY), as plain text; the
// clipboard also whole, every type it holds.
class Pasteboard {
public:
    // Every MIME type the clipboard offers, with its data.
    using Contents = QList<std::pair<QString, QByteArray>>;

    // What a read asks for: the clipboard's text (one type of it), or every type it holds.
    enum class Read { text, everything };

    virtual ~Pasteboard() = default;

    // Nothing when the clipboard holds no text (empty, or only images, files or other data).
    virtual std::optional<QString> text() const = 0;
    // Makes the text the clipboard's only content.
    virtual void setText(const QString& text) = 0;
    virtual void clear() = 0;
    // Everything the clipboard holds, every type (one request to its owner each, so text() is the quicker
    // read where text will do); nothing when it is empty. By default its text alone.
    virtual std::optional<Contents> contents() const;
    // Reads without holding up the calling thread where the clipboard's owner is another program: done
    // runs on that thread, maybe before read returns, with nothing when the clipboard holds nothing of what
    // was asked. A text read gives its text under the first of textTypes(). By default the reads above.
    virtual void read(Read what, std::function<void(std::optional<Contents>)> done) const;
    // Makes contents the clipboard's; a target reading any of its types counts for textWasFetched. By
    // default its text alone, and a clipboard without text is cleared.
    virtual void setContents(const Contents& contents);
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

    // Text types as Wayland and X11 clients ask for them, the preferred first.
    static QStringList textTypes();
    static std::optional<QString> textOf(const Contents& contents);
    // X11 clipboard targets that describe the clipboard rather than hold it.
    static bool isMetaType(const QString& type);
};
