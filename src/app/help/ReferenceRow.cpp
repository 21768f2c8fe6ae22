/*
 * Builds the rows of a reference list and the symbols and shortcut chips they carry. A row lays
 * out icon, text column and chip once, in its constructor, and keeps the row data, so later calls
 * change only the shortcut text, the colours or the line limit. Colours are set in callbacks
 * registered with Theme::follow, while the chip also looks up its fill and symbol colour at each
 * paint. A line limit travels from a container to the rows below it and on to their description
 * labels, which wrap, clip or elide. Symbols for rows and chips come out of one shared pixmap
 * cache.
 */
#include "app/help/ReferenceRow.h"

#include "platform/Icons.h"
#include "ui/FormText.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"
#include "ui/WrappedLabel.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int chipIconSize = 10;

// Texts this short fit one line of the directory at any width the window allows; leaving them out of word
// wrapping spares the layout a height-for-width pass over every row of a long list.
constexpr qsizetype shortTitle = 48;
constexpr qsizetype shortDescription = 64;
constexpr int chipIconGap = 4;

// A description text that either wraps or, under a line limit of one, ends in an ellipsis.
class DescriptionLabel final : public WrappedLabel {
public:
    DescriptionLabel(const QString& text, QWidget* parent) : WrappedLabel(parent), fullText_(text) {
        setTextFormat(Qt::PlainText);
        setFont(Theme::systemFont(12));
        // Before the word wrap, which adds height-for-width to the policy: a policy set after it would drop
        // that, and the row would keep a guessed height that cuts a long text.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setWordWrap(text.size() > shortDescription);
        setText(text);
        setTextInteractionFlags(Qt::NoTextInteraction);
    }

    // No limit, or a limit below one, lets the text take the height it needs. One switches to the
    // elided single line. A higher limit keeps the wrapping and caps the height: 3 lines at a line
    // spacing of 15 give at most 45 pixels, and the rest is clipped without an ellipsis.
    void setLineLimit(std::optional<int> lines) {
        singleLine_ = lines && *lines == 1;
        setWordWrap(!singleLine_ && fullText_.size() > shortDescription);
        setMaximumHeight(lines && *lines > 1 ? *lines * fontMetrics().lineSpacing() : QWIDGETSIZE_MAX);
        refit();
    }

protected:
    // The elided text depends on the width, so it is cut again from the full text at each resize;
    // wrapped text needs no such step.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (singleLine_)
            refit();
    }
    // An unwrapped label asks for the width of its current text, which would stop the row from
    // getting narrower. A minimum width of zero lets the layout shrink it, and the resize then
    // elides.
    QSize minimumSizeHint() const override {
        return singleLine_ ? QSize(0, QLabel::minimumSizeHint().height()) : QLabel::minimumSizeHint();
    }

private:
    void refit() {
        if (!singleLine_) {
            setText(fullText_);
            return;
        }
        // Only the first line can show. If it fits but more lines follow, elidedText adds nothing,
        // so the ellipsis is appended by hand: "One\nTwo" shows as "One…".
        const QString firstLine = fullText_.section(QLatin1Char('\n'), 0, 0);
        const QString shown = fontMetrics().elidedText(firstLine, Qt::ElideRight, qMax(0, width()));
        setText(shown == firstLine && firstLine.size() < fullText_.size() ? firstLine + QStringLiteral("…")
                                                                          : shown);
    }

    QString fullText_;
    bool singleLine_ = false;
};

// The accent case leaves the switch for the final return, so a value outside the enumerators gets
// the accent colour too. Purple is fixed and the same in every scheme.
QColor accentColor(HelpDirectory::RowAccent accent, const QWidget* widget) {
    switch (accent) {
    case HelpDirectory::RowAccent::green:
        return Theme::color(NamedColor::AppSuccessText, widget);
    case HelpDirectory::RowAccent::purple:
        return QColor(0xAF, 0x52, 0xDE); // the system purple
    case HelpDirectory::RowAccent::accent:
        break;
    }
    return Theme::color(NamedColor::AppAccentText, widget);
}

} // namespace

QPixmap helpSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio) {
    // The directory repeats a handful of symbols over a thousand rows; drawing each from its vector
    // artwork every time is what made opening slow.
    static QHash<QString, QPixmap> made;
    // Colour and pixel ratio are part of the key, so a scheme change or another screen makes a new
    // entry instead of reusing a wrong pixmap. Opaque black at side 16 and ratio 2 ends in
    // "|16|4278190080|2". Entries are not removed while the program runs.
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(name).arg(side).arg(color.rgba()).arg(devicePixelRatio);
    auto found = made.constFind(key);
    if (found == made.cend())
        found = made.insert(key, Icons::pixmap(name, QSize(side, side), color, devicePixelRatio));
    return *found;
}

ShortcutChip::ShortcutChip(const QString& text, std::optional<QString> icon, QWidget* parent)
    : QLabel(text, parent), icon_(std::move(icon)) {
    setTextFormat(Qt::PlainText);
    QFont font = Theme::systemFont(12, QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    setFont(font);
    // With a symbol the left margin is 8 + 10 + 4 = 22, so the label's own text starts to the
    // right of it; without one it is 8.
    const int iconRoom = icon_ ? chipIconSize + chipIconGap : 0;
    setContentsMargins(8 + iconRoom, 4, 8, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::follow(this, [this] {
        FormText::setTextColor(this, Theme::color(NamedColor::AppAccentText, this));
        update();
    });
}

// The inner block ends the painter before QLabel opens its own on the same widget, as Qt allows
// one active painter per widget. The background goes first so the text lands on top.
void ShortcutChip::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::color(NamedColor::AppAccentColor, this);
        fill.setAlphaF(fill.alphaF() * 0.1);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, fill);
        if (icon_) {
            const QPixmap symbol = helpSymbol(
                *icon_, chipIconSize, Theme::color(NamedColor::AppAccentText, this), devicePixelRatioF());
            painter.drawPixmap(8, (height() - chipIconSize) / 2, symbol);
        }
    }
    QLabel::paintEvent(event);
}

ReferenceRow::ReferenceRow(HelpDirectory::Row row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 9, 12, 9);
    line->setSpacing(12);

    icon_ = new QLabel(this);
    icon_->setFixedSize(24, 26);
    icon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    line->addWidget(icon_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title_ = new WrappedLabel(row_.title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(row_.title.size() > shortTitle);
    title_->setFont(Theme::systemFont(14, QFont::Medium));
    column->addWidget(title_);
    if (row_.description) {
        const HelpDirectory::DescriptionParts parts = HelpDirectory::splitExample(*row_.description);
        auto* block = new QVBoxLayout;
        block->setContentsMargins(0, 0, row_.descriptionTrailingPadding, 0);
        block->setSpacing(2);
        if (parts.lead) {
            lead_ = new DescriptionLabel(*parts.lead, this);
            block->addWidget(lead_);
        }
        if (parts.example) {
            example_ = new DescriptionLabel(*parts.example, this);
            block->addWidget(example_);
        }
        column->addLayout(block);
    }
    // The text column alone has a stretch factor, so it takes the spare width while icon and chip
    // keep theirs.
    line->addLayout(column, 1);

    if (row_.shortcut) {
        chip_ = new ShortcutChip(*row_.shortcut, row_.shortcutIcon, this);
        line->addWidget(chip_, 0, Qt::AlignTop);
    }
    // Registered last because applyColors uses the labels created above.
    Theme::follow(this, [this] { applyColors(); });
}

void ReferenceRow::applyColors() {
    icon_->setPixmap(helpSymbol(row_.icon, 16, accentColor(row_.accent, this), devicePixelRatioF()));
    FormText::setTextColor(title_, Theme::color(NamedColor::AppTextPrimary, this));
    if (lead_)
        FormText::setTextColor(lead_, Theme::color(NamedColor::AppTextSecondary, this));
    if (example_)
        FormText::setTextColor(example_, Theme::color(NamedColor::AppAccentText, this));
}

// A row built without a shortcut has no chip and ignores the call. Otherwise row_ is updated with
// the chip, so row() reports the text on screen.
void ReferenceRow::setShortcut(const QString& text) {
    if (!chip_ || chip_->text() == text)
        return;
    row_.shortcut = text;
    chip_->setText(text);
}

// The cast holds because the constructor puts nothing but DescriptionLabel objects into these two
// members.
void ReferenceRow::applyLineLimit(std::optional<int> lines) {
    lineLimit_ = lines;
    for (QLabel* label : {lead_, example_}) {
        if (label)
            static_cast<DescriptionLabel*>(label)->setLineLimit(lines);
    }
}

// findChildren searches all levels below the container but leaves out the container itself, hence
// the separate cast. The container must not be null, and rows added later do not get the limit.
void ReferenceRow::setLineLimit(QWidget* container, std::optional<int> lines) {
    if (auto* row = qobject_cast<ReferenceRow*>(container))
        row->applyLineLimit(lines);
    for (ReferenceRow* row : container->findChildren<ReferenceRow*>())
        row->applyLineLimit(lines);
}
