/*
 * Lays out a grid of cells that paint themselves and reports the value of the one clicked.
 * TagPicker supplies the scrolling grid, and its two subclasses fill it through addCell with one
 * cell per symbol or palette colour, marking the cell that equals the current selection. A click
 * emits picked with the cell's value and then accepts the dialog. Painting is left to functions
 * the subclasses pass in, which look up the scheme on each paint.
 */
#include "tags/views/TagPickers.h"

#include "tags/Tag.h"
#include "ui/PaintedContent.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// A cell that draws itself with the given painter function; shape, when given, says where in the cell it
// fills a shape with the user's colour.
class PaintedCell final : public TagPickerCell, public PaintedContent {
public:
    using Paint = std::function<void(QPainter&, const QRectF&, bool marked)>;
    using Shape = std::function<QRectF(const QRectF&)>;

    // The value is what a pick reports, and the name is what tooltips and assistive technology
    // give, as the cell has no text of its own. The cell widens with its column but keeps the
    // height of size.
    PaintedCell(const QString& value, const QString& name, bool marked, QSize size, Paint paint,
                QWidget* parent, Shape shape = {})
        : TagPickerCell(value, marked, parent), paint_(std::move(paint)), shape_(std::move(shape)) {
        setAccessibleName(name);
        setToolTip(name);
        setMinimumSize(size);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, QRectF(rect()), isMarked());
    }
    QList<QRect> paintedShapeRects() const override {
        // Rounds outward to whole pixels so that the rectangle holds the complete shape. A cell
        // without a shape function, such as a symbol cell, reports an empty list.
        return shape_ ? QList<QRect>{shape_(QRectF(rect())).toAlignedRect()} : QList<QRect>{};
    }

private:
    Paint paint_;
    Shape shape_;
};

} // namespace

// The mark is set here and a click does not move it, since the picker closes on a pick.
TagPickerCell::TagPickerCell(const QString& value, bool marked, QWidget* parent)
    : QAbstractButton(parent), value_(value), marked_(marked) {}

// columns must be greater than zero, because addCell divides by it.
TagPicker::TagPicker(const QString& title, QSize size, int columns, int margin, QWidget* parent)
    : TagSheet(title, size, parent), columns_(columns) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    header()->setContentsMargins(16, 16, 16, 16);
    column->addLayout(header());
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar that is constantly present keeps the grid's width the same however many cells
    // there are.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    grid_ = new QWidget(scroll);
    grid_->setAutoFillBackground(false);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(16, 16, 16, 16);
    gridLayout_->setHorizontalSpacing(8);
    gridLayout_->setVerticalSpacing(8);
    gridLayout_->setAlignment(Qt::AlignTop);
    for (int c = 0; c < columns; ++c) {
        // Equal stretch shares the width evenly among the columns, including one that has no cell
        // in a short grid.
        gridLayout_->setColumnStretch(c, 1);
        gridLayout_->setColumnMinimumWidth(c, 10);
    }
    scroll->setWidget(grid_);
    column->addWidget(scroll, 1);
}

// Returns null when no cell matched the selection, for example for a stored symbol name that the
// list does not offer.
TagPickerCell* TagPicker::markedCell() const {
    for (TagPickerCell* cell : cells_) {
        if (cell->isMarked())
            return cell;
    }
    return nullptr;
}

void TagPicker::addCell(TagPickerCell* cell) {
    // The index is taken before the cell is appended, so the grid fills row by row from 0: with 6
    // columns the seventh cell has index 6 and lands in row 1, column 0.
    const int index = int(cells_.size());
    gridLayout_->addWidget(cell, index / columns_, index % columns_);
    cells_ << cell;
    connect(cell, &QAbstractButton::clicked, this, [this, cell] {
        // Reported before closing, so the receiver has the value when the dialog finishes.
        // Clicking the marked cell reports its value too; closing the picker in another way
        // reports nothing from here.
        Q_EMIT picked(cell->value());
        accept();
    });
}

const QStringList& IconPickerView::icons() {
    // Built once on first use, so the returned reference stays valid. The order here is the order
    // in the grid, and the strings are the values written into the form, so renaming one leaves
    // tags that hold the old name without a marked cell.
    static const QStringList list = {
        "tag",
        "square.grid.2x2",
        "person.3",
        "lightbulb",
        "checklist",
        "magnifyingglass",
        "bookmark",
        "star",
        "flag",
        "bell",
        "calendar",
        "clock",
        "folder",
        "doc.text",
        "paperclip",
        "link",
        "bubble.left",
        "quote.bubble",
        "exclamationmark.triangle",
        "info.circle",
    };
    return list;
}

IconPickerView::IconPickerView(const QString& selectedIcon, QWidget* parent)
    : TagPicker(tr("Select Icon"), QSize(400, 400), 6, 0, parent) {
    for (const QString& icon : icons()) {
        // Each cell draws its symbol in a 40-point square centred in its column, in the colours of the
        // scheme it is painted in, so that a switch while the picker is open reaches it.
        addCell(new PaintedCell(
            icon, icon, icon == selectedIcon, QSize(40, 40),
            [this, icon](QPainter& painter, const QRectF& bounds, bool isMarked) {
                const ColorScheme scheme = cellScheme();
                // Half the side is taken off the centre: in a cell 58 wide and 40 high the centre
                // is (29, 20), so the square runs from (9, 0) to (49, 40).
                const QRectF square(bounds.center() - QPointF(20, 20), QSizeF(40, 40));
                QPainterPath path;
                path.addRoundedRect(square, 8, 8);
                painter.fillPath(
                    path, Theme::color(isMarked ? NamedColor::AppAccentColor : NamedColor::AppFormBackground,
                                       scheme));
                // The 20-point symbol is centred in the same way, 10 points back from the middle.
                painter.drawPixmap(
                    QPointF(square.center() - QPointF(10, 10)),
                    TagSheetParts::symbol(icon, 20,
                                          isMarked ? QColor(Qt::white) : Theme::themeTextColor(scheme)));
            },
            grid()));
    }
}

ColorPickerView::ColorPickerView(const QString& selectedColor, QWidget* parent)
    : TagPicker(tr("Select Color"), QSize(280 + 32, 250 + 32), 3, 16, parent) {
    // One function gives the dot's place both for painting and for the reported shape, so the two
    // cannot drift apart. In a cell 48 high the dot starts at (12, 12) and ends at (36, 36); its
    // left inset stays 12 however wide the cell grows.
    const auto dotArea = [](const QRectF& bounds) { return QRectF(12, bounds.center().y() - 12, 24, 24); };
    for (const TagColorOption& option : TagPalette::colorOptions()) {
        addCell(new PaintedCell(
            option.key, option.label, option.key == selectedColor, QSize(24 + 24, 24 + 24),
            [this, option, dotArea](QPainter& painter, const QRectF& bounds, bool isMarked) {
                const ColorScheme scheme = cellScheme();
                // A 1-point pen is centred on its path, so the half-point inset keeps the whole
                // border inside the cell.
                const QRectF box = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
                painter.setPen(QPen(Theme::subtleBorderColor(), 1));
                painter.drawRoundedRect(box, 8, 8);
                const QRectF area = dotArea(bounds);
                painter.drawPixmap(area.topLeft(), TagSheetParts::circle(24, option.color(scheme)));
                // Several palette colours stand under 3:1 against the sheet: the outline gives every dot
                // its shape, whatever colour the user picked. Inside the dot's edge, so that its smoothed
                // pixels blend with the dot's colour rather than fade into the sheet.
                painter.setPen(QPen(Theme::color(NamedColor::AppTextSecondary, scheme), 1.5));
                painter.setBrush(Qt::NoBrush);
                // Inset by 1, the path has radius 11 and the 1.5-point pen covers radii 10.25 to
                // 11.75, inside the dot's radius of 12.
                painter.drawEllipse(area.adjusted(1, 1, -1, -1));
                // The 12-point checkmark ends 12 points before the right edge: in a cell 80 wide
                // it spans 56 to 68.
                if (isMarked)
                    painter.drawPixmap(QPointF(bounds.right() - 12 - 12, bounds.center().y() - 6),
                                       TagSheetParts::symbol("checkmark", 12, Theme::themeTextColor(scheme)));
            },
            grid(), dotArea));
    }
}
