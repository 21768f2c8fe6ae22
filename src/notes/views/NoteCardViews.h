#pragma once

#include "notes/NoteItem.h"
#include "tags/Tag.h"
#include "ui/Theme.h"

#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class Pasteboard;
class QLabel;
class QToolButton;
class TagsManager;

// What a card or row needs from outside: the tags its symbol comes from, the clipboard its copy button
// writes, the clock of the copy indicator and the three requests it hands to the screen.
struct NoteItemActions {
    std::function<void()> onEdit;
    std::function<void()> onDelete;
    std::function<void()> onToggleBookmark;
};

struct NoteItemServices {
    TagsManager& tags;
    Pasteboard& pasteboard;
    Clock& clock;
};

namespace NoteTagLook {
// The first tag named exactly so.
std::optional<Tag> tagNamed(TagsManager& tags, const QString& name);
// Shows the named tag's symbol and name on a menu button, or "tag" and fallbackText when none is named so.
void showOn(QToolButton* button, TagsManager& tags, const QString& name, const QString& fallbackText,
            int size, const QColor& color);
// The symbol and colour of the first tag named exactly like the category; "tag" in the accent colour when
// none is.
QString symbol(TagsManager& tags, const QString& category);
QColor color(TagsManager& tags, const QString& category, ColorScheme scheme);
} // namespace NoteTagLook

// The part cards and rows share: the note, its requests and the copy, bookmark and delete buttons. The
// copy indicator goes off a second after the copy that lit it; a later copy does not prolong it.
class NoteItemView : public QWidget {
    Q_OBJECT
public:
    static constexpr int copyIndicatorMs = 1000;

    ~NoteItemView() override;

    const NoteItem& note() const { return note_; }
    bool showCopySuccess() const { return showCopySuccess_; }
    QToolButton* copyButton() const { return copy_; }
    QToolButton* bookmarkButton() const { return bookmark_; }
    QToolButton* deleteButton() const { return delete_; }

    // Copies the text unless it is empty.
    void copy();

protected:
    NoteItemView(NoteItem note, NoteItemServices services, NoteItemActions actions, QWidget* parent);
    // Builds the three buttons with these symbol sizes.
    void makeButtons(int copySize, int bookmarkSize, int deleteSize);
    // The pill with the spoken command, or null when the note has no voice key.
    QWidget* voiceKeyPill(QFont::Weight weight, int radius);
    QLabel* tagSymbol(int size);
    // What assistive technology calls the card or row.
    QString itemName() const;

    NoteItem note_;
    NoteItemServices services_;
    NoteItemActions actions_;

private:
    void updateCopyButton();

    QToolButton* copy_ = nullptr;
    QToolButton* bookmark_ = nullptr;
    QToolButton* delete_ = nullptr;
    int copySize_ = 16;
    bool showCopySuccess_ = false;
    std::unique_ptr<ClockTimer> copyReset_;
};

// A note as a tile of the card grid: tag, title, the first 200 characters of the text, the spoken command
// and the date. A click outside the buttons asks to edit the note.
class NotesCardRow : public NoteItemView {
    Q_OBJECT
public:
    static constexpr int height = 176;
    static constexpr int previewLength = 200;

    NotesCardRow(NoteItem note, NoteItemServices services, NoteItemActions actions,
                 QWidget* parent = nullptr);

    static QString previewText(const QString& noteText);
    QLabel* previewLabel() const { return preview_; }
    QLabel* descriptionLabel() const { return description_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* preview_;
    QLabel* description_ = nullptr;
};

// A note as a row of the list: drag handle, tag symbol, title and one line of text, the spoken command and
// the three buttons. A press on the title and text asks to edit the note.
class NotesListRow : public NoteItemView {
    Q_OBJECT
public:
    static constexpr int titleLength = 40;

    NotesListRow(NoteItem note, NoteItemServices services, NoteItemActions actions,
                 QWidget* parent = nullptr);

    static QString title(const QString& description);
    QWidget* textColumn() const { return textColumn_; }
    QLabel* titleLabel() const { return title_; }

private:
    QWidget* textColumn_;
    QLabel* title_;
};
