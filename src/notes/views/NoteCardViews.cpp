/*
 * Shows one note as a card or as a list row, two widgets that share a base for the copy, bookmark
 * and delete buttons, the voice key pill and the tag symbol. Each view keeps its own copy of the
 * note and reports edit, bookmark and delete through callbacks; only copying is handled here, with
 * a timer that ends its indicator. The constructors lay out the widgets and must call makeButtons
 * before they place the buttons. Colours and symbols are mostly set through functions handed to
 * Theme, which resolve them from the widget's scheme. A note's category is matched to a tag by
 * name, with a plain symbol and the accent colour when no tag fits.
 */
#include "notes/views/NoteCardViews.h"

#include "platform/Clock.h"
#include "platform/Icons.h"
#include "platform/Pasteboard.h"
#include "tags/TagsManager.h"
#include "tags/views/TagSheet.h"
#include "ui/ElidedLabel.h"
#include "ui/FormText.h"
#include "ui/SchemeFollow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace NoteTagLook {

// The comparison is exact, including case, and the first match wins. The tag is returned by value
// because the list it was found in ends with this call.
std::optional<Tag> tagNamed(TagsManager& tags, const QString& name) {
    const QList<Tag> all = tags.tags();
    const auto found = std::ranges::find_if(all, [&](const Tag& tag) { return tag.name == name; });
    if (found == all.end())
        return std::nullopt;
    return *found;
}

// Shows the named tag's icon and name, or the plain "tag" symbol with fallbackText when no tag has
// that name. The accessible name is read back from the button, so it has to follow setText.
void showOn(QToolButton* button, TagsManager& tags, const QString& name, const QString& fallbackText,
            int size, const QColor& color) {
    const auto tag = tagNamed(tags, name);
    button->setIcon(QIcon(TagSheetParts::symbol(tag ? tag->icon : QStringLiteral("tag"), size, color)));
    button->setText(tag ? tag->name : fallbackText);
    button->setAccessibleName(button->text());
}

QString symbol(TagsManager& tags, const QString& category) {
    const auto tag = tagNamed(tags, category);
    return tag ? tag->icon : QStringLiteral("tag");
}

// A tag chooses its own colour for the scheme; a category without a tag takes the accent text
// colour.
QColor color(TagsManager& tags, const QString& category, ColorScheme scheme) {
    const auto tag = tagNamed(tags, category);
    return tag ? tag->symbolColor(scheme) : Theme::color(NamedColor::AppAccentText, scheme);
}

} // namespace NoteTagLook

NoteItemView::NoteItemView(NoteItem note, NoteItemServices services, NoteItemActions actions, QWidget* parent)
    : QWidget(parent), note_(std::move(note)), services_(services), actions_(std::move(actions)) {
    // The callback redraws the copy button, which makeButtons has yet to create. That is no
    // conflict, because the timer is started in copy(), after a click on that button.
    copyReset_ = services_.clock.makeTimer([this] {
        showCopySuccess_ = false;
        updateCopyButton();
    });
}

NoteItemView::~NoteItemView() = default;

// Called by the card and row constructors with their own symbol sizes, 16, 17, 17 and 15, 17, 17.
// The copy size is kept because updateCopyButton draws that symbol again later.
void NoteItemView::makeButtons(int copySize, int bookmarkSize, int deleteSize) {
    const NamedColor secondary = NamedColor::AppTextSecondary;
    copySize_ = copySize;
    copy_ = TagSheetParts::symbolButton("doc.on.doc", copySize, secondary, tr("Copy note text"), this);
    connect(copy_, &QToolButton::clicked, this, &NoteItemView::copy);
    // The bookmark's symbol and label come from the note as it is now. A click runs the callback
    // and redraws nothing here.
    const bool marked = note_.isBookmarked;
    bookmark_ = TagSheetParts::symbolButton(marked ? "bookmark.fill" : "bookmark", bookmarkSize, secondary,
                                            marked ? tr("Remove bookmark") : tr("Add bookmark"), this);
    connect(bookmark_, &QToolButton::clicked, this, [this] {
        // Callbacks are optional; a click without one does nothing.
        if (actions_.onToggleBookmark)
            actions_.onToggleBookmark();
    });
    delete_ = TagSheetParts::symbolButton("trash", deleteSize, secondary, tr("Delete note"), this);
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (actions_.onDelete)
            actions_.onDelete();
    });
}

void NoteItemView::copy() {
    // A note without text leaves the clipboard as it was and lights no indicator.
    if (note_.noteText.isEmpty())
        return;
    services_.pasteboard.clear();
    services_.pasteboard.setText(note_.noteText);
    showCopySuccess_ = true;
    updateCopyButton();
    // The reset belongs to the copy that lit the indicator.
    if (!copyReset_->isActive())
        copyReset_->start(copyIndicatorMs);
}

// Draws the button for the current showCopySuccess_, so both copy() and the timer must set that
// flag before calling it.
void NoteItemView::updateCopyButton() {
    const QColor color =
        Theme::color(showCopySuccess_ ? NamedColor::AppAccentText : NamedColor::AppTextSecondary, this);
    copy_->setIcon(QIcon(
        TagSheetParts::symbol(showCopySuccess_ ? "checkmark.circle.fill" : "doc.on.doc", copySize_, color)));
    copy_->setToolTip(showCopySuccess_ ? tr("Copied!") : tr("Copy note text"));
}

// Gives null for a note without a voice key, so callers test the result before adding it to a
// layout. The pill is a child of this view from the start and is deleted with it.
QWidget* NoteItemView::voiceKeyPill(QFont::Weight weight, int radius) {
    if (note_.voiceKey.isEmpty())
        return nullptr;
    auto* pill = new QWidget(this);
    // The style sheet selects by this name, which keeps the background and radius off the labels
    // inside the pill.
    pill->setObjectName("voiceKeyPill");
    Theme::followStyleSheet(pill, [pill, radius] {
        QColor fill = Theme::color(NamedColor::AppAccentColor, pill);
        // The alpha survives only because the colour is written with HexArgb; the default form of
        // name() leaves it out.
        fill.setAlphaF(0.1F);
        return QStringLiteral("#voiceKeyPill { background: %1; border-radius: %2px; }")
            .arg(fill.name(QColor::HexArgb))
            .arg(radius);
    });
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    auto* wave = new QLabel(pill);
    Theme::follow(wave, [wave] {
        // Drawn for the label's pixel ratio, so that the symbol stays sharp on high-density
        // screens.
        wave->setPixmap(Icons::pixmap("waveform", QSize(10, 10), Theme::accentText(Theme::schemeOf(wave)),
                                      wave->devicePixelRatioF()));
    });
    // The two-argument arg() fills both places in one pass, so a voice key that itself contains
    // "%1" is shown as typed.
    auto* text = new QLabel(tr("%1 %2").arg(tr("tolva insert note"), note_.voiceKey), pill);
    // By default a QLabel guesses the format, and a voice key with markup in it would be shown as
    // rich text.
    text->setTextFormat(Qt::PlainText);
    text->setFont(Theme::systemFont(11, weight));
    Theme::follow(text, [text] { FormText::setTextColor(text, Theme::accentText(Theme::schemeOf(text))); });
    row->addWidget(wave);
    row->addWidget(text);
    return pill;
}

// The name for assistive technology: the description, else the first 40 characters of the text.
QString NoteItemView::itemName() const {
    return note_.description.isEmpty() ? note_.noteText.left(40) : note_.description;
}

// The tag is looked up inside the function, not once beforehand, so each run takes the icon and
// colour the tag has then.
QLabel* NoteItemView::tagSymbol(int size) {
    auto* label = new QLabel(this);
    Theme::follow(label, [this, label, size] {
        const QColor color = NoteTagLook::color(services_.tags, note_.category, Theme::schemeOf(label));
        label->setPixmap(
            TagSheetParts::symbol(NoteTagLook::symbol(services_.tags, note_.category), size, color));
    });
    return label;
}

// ---- card ----

NotesCardRow::NotesCardRow(NoteItem note, NoteItemServices services, NoteItemActions actions, QWidget* parent)
    : NoteItemView(std::move(note), services, std::move(actions), parent) {
    // Every card has this height whatever its note holds; the stretch above the footer takes up
    // the space a missing description leaves.
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(itemName());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* upper = new QVBoxLayout;
    upper->setContentsMargins(21, 19, 21, 0);
    upper->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* chip = new QHBoxLayout;
    chip->setSpacing(8);
    QLabel* symbol = tagSymbol(16);
    symbol->setFixedSize(20, 20);
    auto* category = new ElidedLabel(note_.category, 1, this);
    category->setFont(Theme::systemFont(12, QFont::Medium));
    Theme::followTextColor(category, NamedColor::AppTextSecondary);
    chip->addWidget(symbol);
    chip->addWidget(category);
    header->addLayout(chip);
    header->addStretch(1);
    // The loop below uses the buttons this call creates, so it cannot move further down.
    makeButtons(16, 17, 17);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    for (QToolButton* button : {copyButton(), bookmarkButton(), deleteButton()}) {
        button->setFixedSize(24, 24);
        buttons->addWidget(button);
    }
    header->addLayout(buttons);
    upper->addLayout(header);

    // Without a description the preview moves up; no blank line is kept for it.
    if (!note_.description.isEmpty()) {
        description_ = new ElidedLabel(note_.description, 1, this);
        description_->setFont(Theme::systemFont(14, QFont::DemiBold));
        Theme::followTextColor(description_, NamedColor::AppTextPrimary);
        upper->addWidget(description_);
    }
    preview_ = new ElidedLabel(previewText(note_.noteText), 3, this);
    preview_->setFont(Theme::systemFont(12));
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Three lines are reserved even for a shorter text: with a line spacing of 15 the preview is
    // 45 high. The font must be set first, since the spacing is taken from it.
    preview_->setFixedHeight(3 * preview_->fontMetrics().lineSpacing());
    Theme::followTextColor(preview_, NamedColor::AppTextSecondary);
    upper->addWidget(preview_);
    column->addLayout(upper);
    column->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(17, 0, 21, 17);
    // The stretch is added with or without a pill, so the date stays at the right edge.
    if (QWidget* pill = voiceKeyPill(QFont::Medium, 6))
        footer->addWidget(pill);
    footer->addStretch(1);
    // The pattern fixes the order of the parts and the default locale supplies the month's name,
    // as in "Mar 5, 2024".
    auto* date = new QLabel(QLocale().toString(note_.updatedAt.date(), QStringLiteral("MMM d, yyyy")), this);
    date->setFont(Theme::systemFont(11));
    Theme::followTextColor(date, NamedColor::AppTextSecondary);
    footer->addWidget(date);
    column->addLayout(footer);
}

// Cuts the text by length before the label limits it to its lines, so a very long note is not laid
// out in full.
QString NotesCardRow::previewText(const QString& noteText) {
    return NoteText::shortened(noteText, previewLength);
}

void NotesCardRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(this);
    const bool dark = scheme == ColorScheme::dark;
    QColor fill = Theme::color(NamedColor::AppCardBackground, scheme);
    // The factor scales the alpha the theme colour already has: 0.5 becomes 0.05 in the dark
    // scheme. The border below works the same way, and its factor 1.0 leaves the light scheme's
    // colour unchanged.
    fill.setAlphaF(fill.alphaF() * (dark ? 0.1F : 0.01F));
    QColor border = Theme::color(NamedColor::AppCardBorder, scheme);
    border.setAlphaF(border.alphaF() * (dark ? 0.14F : 1.0F));
    // The half-pixel inset puts the one-pixel border on whole pixels and inside the widget: at a
    // width of 200 the box runs from 0.5 to 199.5, and its right edge covers 199 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath fillPath;
    fillPath.addRoundedRect(box, 8, 8);
    painter.fillPath(fillPath, fill);
    painter.setPen(QPen(border, 1));
    // drawRoundedRect would otherwise also fill the shape with the current brush.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 12, 12);
}

// A press dragged off the card and released outside opens nothing. The tool buttons take their own
// clicks, so deleting or copying does not open the editor as well.
void NotesCardRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && actions_.onEdit)
        actions_.onEdit();
}

// ---- row ----

NotesListRow::NotesListRow(NoteItem note, NoteItemServices services, NoteItemActions actions, QWidget* parent)
    : NoteItemView(std::move(note), services, std::move(actions), parent) {
    // Set before the text button is made, because that button copies this name.
    setAccessibleName(itemName());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 18, 12);

    // A plain label: the handle has no drag handling of its own here.
    auto* handle = new QLabel(this);
    Theme::followSymbol(handle, "line.3.horizontal", QSize(18, 18), NamedColor::AppTextSecondary);
    handle->setFixedWidth(35);
    handle->setAlignment(Qt::AlignCenter);
    row->addWidget(handle);
    QLabel* symbol = tagSymbol(22);
    symbol->setFixedSize(24, 24);
    row->addWidget(symbol);
    row->addSpacing(10);

    // The title and text are the row's edit control, named like a card for assistive technology.
    auto* textButton = new QPushButton(this);
    textButton->setFlat(true);
    textButton->setAccessibleName(accessibleName());
    textButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(textButton, &QPushButton::clicked, this, [this] {
        if (actions_.onEdit)
            actions_.onEdit();
    });
    textColumn_ = textButton;
    textColumn_->setCursor(Qt::PointingHandCursor);
    // The texts' own width is ignored, so a long title cannot widen the row; the stretch of 1
    // given below lets this column take the width the other parts leave.
    textColumn_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* texts = new QVBoxLayout(textColumn_);
    texts->setContentsMargins(0, 0, 20, 0);
    texts->setSpacing(2);
    title_ = new ElidedLabel(title(note_.description), 1, textColumn_);
    title_->setFont(Theme::systemFont(14, QFont::Medium));
    Theme::followTextColor(title_, NamedColor::AppTextPrimary);
    // The label lies on top of the button, so it must let mouse events through for a click on the
    // title to count. The text label below needs the same.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the first line is shown: "Milk\nBread" gives "Milk", and a text that starts with a line
    // break gives an empty line.
    auto* text = new ElidedLabel(note_.noteText.section(QLatin1Char('\n'), 0, 0), 1, textColumn_);
    text->setFont(Theme::systemFont(12));
    Theme::followTextColor(text, NamedColor::AppTextSecondary);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title_);
    texts->addWidget(text);
    row->addWidget(textColumn_, 1);

    if (QWidget* pill = voiceKeyPill(QFont::Normal, 4)) {
        // These margins add to those of the pill's own layout: 3 + 4 = 7 at the top and 2 + 8 = 10
        // on the right.
        pill->setContentsMargins(0, 3, 2, 0);
        row->addWidget(pill);
    }
    makeButtons(15, 17, 17);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(-2);
    buttons->setContentsMargins(8, 0, 0, 0);
    for (QToolButton* button : {copyButton(), bookmarkButton(), deleteButton()}) {
        button->setFixedSize(32, 32);
        buttons->addWidget(button);
    }
    row->addLayout(buttons);
}

// The placeholder is for the visible title only. For such a note itemName gives the start of its
// text, so assistive technology can still tell rows without a description apart.
QString NotesListRow::title(const QString& description) {
    if (description.isEmpty())
        return tr("No description");
    return NoteText::shortened(description, titleLength);
}
