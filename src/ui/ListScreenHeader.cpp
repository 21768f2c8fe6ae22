/*
 * Builds the top of a list screen: a title row with a list selector and buttons, and below it a
 * row of filter segments, a tag pull-down and a search field. User actions leave as signals, while
 * changes made through setChosenSegment stay silent. Several widgets paint themselves and look
 * their colours up by name at each paint. Where a button shows typed text, the escaped form goes
 * to setText and the plain form to the accessible name, which the custom painting and measuring
 * read.
 */
#include "ui/ListScreenHeader.h"

#include "platform/Icons.h"
#include "ui/FormText.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// The widget's rect rounded, filled in a named colour of the scheme it is drawn in, optionally outlined.
void paintRoundedPanel(QWidget* widget, NamedColor fill, std::optional<NamedColor> border) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border ? QPen(Theme::color(*border, widget), 1) : QPen(Qt::NoPen));
    painter.setBrush(Theme::color(fill, widget));
    // The half-pixel inset puts the centre of the one-pixel outline in the middle of a pixel row,
    // so it stays sharp and inside the widget.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// Keeps colour names instead of colours, so each paint resolves them for the scheme of that
// moment.
class HeaderPanel : public QWidget {
public:
    HeaderPanel(NamedColor fill, std::optional<NamedColor> border, QWidget* parent)
        : QWidget(parent), fill_(fill), border_(border) {}

protected:
    void paintEvent(QPaintEvent*) override { paintRoundedPanel(this, fill_, border_); }

private:
    NamedColor fill_;
    std::optional<NamedColor> border_;
};

// A disabled widget gets the one shared disabled colour, whichever colour was asked for.
QColor inkOf(const QWidget* widget, NamedColor color) {
    return widget->isEnabled() ? Theme::color(color, widget) : Palette::shared().disabledText;
}

// The single arg call fills both places marked %1, the text and the border. The colour's name
// without a format leaves out its opacity.
QString headerButtonStyle(const QColor& accent) {
    return QStringLiteral("QPushButton { color: %1; background: rgba(255,255,255,3); border: 1px solid %1; "
                          "border-radius: 6px; padding: 4px 12px; font-size: 13px; }"
                          "QPushButton:disabled { color: gray; border-color: gray; }")
        .arg(accent.name());
}

} // namespace

FilterSegment::FilterSegment(const QString& text, QWidget* parent) : QToolButton(parent) {
    // One of a set before the text: the accessibility bus may ask for the kind as soon as there is a name.
    setCheckable(true);
    // Exclusive among the buttons with the same parent, which is why the header creates all its
    // segments inside one group widget.
    setAutoExclusive(true);
    setText(FormText::literal(text));
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
}

QSize FilterSegment::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Measures the accessible name because text() may hold doubled ampersands. This leaves 12
    // pixels at each side and 6 above and below.
    return {metrics.horizontalAdvance(accessibleName()) + 24, metrics.height() + 12};
}

void FilterSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        // Opaque: white on the accent at 0.8 falls short of 4.5:1.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(NamedColor::AppAccentColor, this));
        painter.drawRoundedRect(area, 4, 4);
    }
    // Drawn after the fill, so the focus outline also shows on a chosen segment.
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accentText(Theme::schemeOf(this)), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 4, 4);
    }
    // White belongs to the accent fill of a chosen segment; a disabled one takes the disabled ink
    // even while chosen.
    painter.setPen(isChecked() && isEnabled() ? QColor(Qt::white) : inkOf(this, NamedColor::AppTextPrimary));
    painter.drawText(rect(), Qt::AlignCenter, accessibleName());
}

TagFilterButton::TagFilterButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setMenu(new QMenu(this));
    setCursor(Qt::PointingHandCursor);
}

void TagFilterButton::showTag(const QString& symbol, const QString& text, bool highlighted) {
    // A symbol the icon set does not have is replaced here, so painting can use symbol_ without
    // checking it.
    symbol_ = Icons::contains(symbol) ? symbol : QStringLiteral("tag");
    setText(FormText::literal(text));
    setAccessibleName(text);
    highlighted_ = highlighted;
    // Must follow setAccessibleName, since sizeHint measures that name. As a minimum, the width
    // keeps the layout from squeezing the text.
    setMinimumWidth(sizeHint().width());
    updateGeometry();
    update();
}

QSize TagFilterButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // A pixel to spare: the eliding measures a text a little wider than its advance.
    return {12 + 12 + 4 + metrics.horizontalAdvance(accessibleName()) + 1 + 4 + 10 + 12,
            metrics.height() + 12};
}

void TagFilterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.2f));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const QColor ink = inkOf(this, NamedColor::AppTextPrimary);
    const qreal ratio = devicePixelRatioF();
    int x = 12;
    const int middle = height() / 2;
    painter.drawPixmap(x, middle - 6, Icons::pixmap(symbol_, QSize(12, 12), ink, ratio));
    x += 12 + 4;
    // The width left once the parts in sizeHint are taken off: at 95 wide it is 95 - 28 - 4 - 10 -
    // 12 = 41, enough for a text of 40.
    const int textWidth = width() - x - 4 - 10 - 12;
    painter.setPen(ink);
    // Elided only when it does not fit: the eliding measures a text a little wider than its advance.
    const QString name = accessibleName();
    const QFontMetrics metrics = fontMetrics();
    painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.horizontalAdvance(name) <= textWidth
                         ? name
                         : metrics.elidedText(name, Qt::ElideRight, textWidth));
    painter.drawPixmap(width() - 12 - 10, middle - 5,
                       Icons::pixmap(QStringLiteral("chevron.down"), QSize(10, 10), ink, ratio));
}

ListScreenHeader::ListScreenHeader(const QString& symbol, const QString& searchPlaceholder, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    selector_ = new QPushButton(this);
    selector_->setFlat(true);
    selector_->setCursor(Qt::PointingHandCursor);
    selector_->setLayoutDirection(Qt::RightToLeft); // the chevron after the name
    selector_->setIconSize(QSize(14, 14));
    Theme::followIcon(selector_, QStringLiteral("chevron.down"), NamedColor::AppAccentText);
    // Passed as a function rather than a finished string, so the colour is read from the theme
    // whenever the style sheet is built.
    Theme::followStyleSheet(selector_, [this] {
        return QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 0; }")
            .arg(Theme::color(NamedColor::AppTextPrimary, this).name(QColor::HexArgb));
    });
    title_ = new PageTitle(symbol, selector_, this);
    auto* titleBox = new QWidget(this);
    auto* titleRow = new QHBoxLayout(titleBox);
    titleRow->setContentsMargins(13, PageTitle::top, 13, 17);
    titleRow->addWidget(title_);
    column->addWidget(titleBox);

    auto* filters = new QWidget(this);
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(16, 8, 16, 0);
    row->setSpacing(6);
    segmentGroup_ = new HeaderPanel(NamedColor::AppTabBackground, std::nullopt, filters);
    segmentRow_ = new QHBoxLayout(segmentGroup_);
    segmentRow_->setContentsMargins(3, 3, 3, 3);
    segmentRow_->setSpacing(2);
    // Never shown: checked while no segment is, which one of a set cannot be on its own.
    noSegment_ = new QToolButton(segmentGroup_);
    noSegment_->setCheckable(true);
    noSegment_->setAutoExclusive(true);
    noSegment_->hide();
    row->addWidget(segmentGroup_);
    row->addSpacing(10);
    tagMenu_ = new TagFilterButton(filters);
    row->addWidget(tagMenu_);
    row->addStretch(1);
    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(12);
    auto* search = new SearchField(searchPlaceholder, 200, this);
    search_ = search->lineEdit();
    connect(search, &SearchField::edited, this, &ListScreenHeader::searchEdited);
    // The search field is the first widget put in this layout, and addTrailing relies on it
    // staying the last.
    trailing_->addWidget(search);
    row->addLayout(trailing_);
    column->addWidget(filters);
}

void ListScreenHeader::setSelectorText(const QString& name) {
    selector_->setText(FormText::literal(name));
    selector_->setAccessibleName(name);
}

QPushButton* ListScreenHeader::addButton(const QString& symbol, const QString& text, const QString& tooltip) {
    auto* button = new QPushButton(FormText::literal(text), this);
    // The icon and the style sheet are made from the same ink in one step, so the two cannot
    // differ. The symbol is captured by value because the function may run after addButton has
    // returned.
    Theme::follow(button, [button, symbol] {
        const QColor ink = Theme::color(NamedColor::AppAccentText, button);
        button->setIcon(Icons::icon(symbol, ink));
        button->setStyleSheet(headerButtonStyle(ink));
    });
    button->setIconSize(QSize(12, 12));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    button->setToolTip(tooltip);
    title_->addTrailing(button);
    return button;
}

FilterSegment* ListScreenHeader::addSegment(const QString& text) {
    // The index is captured by the handlers below. It keeps matching the position in segments_
    // because segments are only ever appended.
    const auto index = static_cast<int>(segments_.size());
    auto* segment = new FilterSegment(text, segmentGroup_);
    segmentRow_->addWidget(segment);
    segments_ << segment;
    // Assistive technology may toggle a segment on without a click; a click that toggled follows at once.
    connect(segment, &QToolButton::toggled, this, [this, index](bool on) {
        // The segment that loses the choice also reports a toggle, with on false; only the one
        // gaining it counts.
        if (!on)
            return;
        Q_EMIT segmentChosen(index);
        segmentJustToggled_ = true;
        // Clears the mark on the next turn of the event loop. Without this, a toggle that had no
        // click would swallow the next real click.
        QTimer::singleShot(0, this, [this] { segmentJustToggled_ = false; });
    });
    connect(segment, &QToolButton::clicked, this, [this, index] {
        // A click on an unchosen segment sends toggled first, which reports the choice and sets
        // the mark; clicked then takes the mark and stays silent. A click on the segment already
        // chosen toggles nothing, so it is reported from here. Either way, one click gives one
        // segmentChosen.
        if (!std::exchange(segmentJustToggled_, false))
            Q_EMIT segmentChosen(index);
    });
    return segment;
}

void ListScreenHeader::setChosenSegment(int index) {
    // Blocks the signals of the whole set until the function returns. Otherwise checking a segment
    // would send toggled, and the handler in addSegment would report it as a choice.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    quiet.push_back(std::make_unique<QSignalBlocker>(noSegment_));
    for (FilterSegment* segment : std::as_const(segments_))
        quiet.push_back(std::make_unique<QSignalBlocker>(segment));
    // Checking one of the set unchecks the others.
    QAbstractButton* chosen = index >= 0 && index < segments_.size() ? segments_[index] : noSegment_;
    chosen->setChecked(true);
    for (FilterSegment* segment : std::as_const(segments_))
        segment->update();
}

void ListScreenHeader::addTrailing(QWidget* widget) {
    widget->setParent(this);
    // Inserts just before the search field, so controls keep the order in which they were added:
    // the first goes to position 0, the second to position 1.
    trailing_->insertWidget(trailing_->count() - 1, widget);
}

SearchField::SearchField(const QString& placeholder, int width, QWidget* parent) : QWidget(parent) {
    setFixedSize(width, 30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(6);
    auto* glass = new QLabel(this);
    Theme::followSymbol(glass, QStringLiteral("magnifyingglass"), QSize(12, 12),
                        NamedColor::AppTextSecondary);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(placeholder);
    edit_->setAccessibleName(placeholder);
    // The field has no frame and a transparent background, because SearchField paints the box
    // behind the whole row.
    edit_->setFrame(false);
    // Regular weight: a light one paints the typed text too thin to read on the light scheme's field.
    edit_->setFont(Theme::systemFont(Fonts::shared().bodyFontSize));
    Theme::followStyleSheet(edit_, [this] {
        return QStringLiteral("QLineEdit { background: transparent; color: %1; }")
            .arg(Theme::color(NamedColor::AppTextPrimary, edit_).name(QColor::HexArgb));
    });
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setIconSize(QSize(14, 14));
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setAccessibleName(tr("Clear search"));
    clear_->setToolTip(tr("Clear search"));
    Theme::followIcon(clear_, QStringLiteral("xmark.circle.fill"), NamedColor::AppAccentText);
    // The field starts empty and has sent no textChanged yet, so the first state is set by hand.
    clear_->hide();
    // textChanged also fires when code sets the text, so the clear button follows every change.
    // textEdited below fires only for the user's own edits, so text set by code is not reported as
    // a search.
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    connect(edit_, &QLineEdit::textEdited, this, &SearchField::edited);
    connect(clear_, &QToolButton::clicked, this, [this] {
        edit_->clear();
        // QLineEdit::clear sends textChanged but not textEdited, so the empty search has to be
        // reported here.
        Q_EMIT edited(QString());
    });
    row->addWidget(glass);
    row->addWidget(edit_, 1);
    row->addWidget(clear_);
}

void SearchField::paintEvent(QPaintEvent*) {
    paintRoundedPanel(this, NamedColor::AppFormBackground, NamedColor::AppThemeBorder);
}
