/*
 * Builds and paints one tag row: a symbol, a name and two buttons on a rounded gradient card. The
 * constructor creates the widgets and hands Theme::follow a callback that recolours them, while
 * painting looks up the scheme afresh for the background. The row holds its own copy of the tag,
 * so it keeps showing the tag it was built with.
 */
#include "tags/views/TagRowView.h"

#include "tags/views/TagSheet.h"
#include "ui/SchemeFollow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

TagRowView::TagRowView(const Tag& tag, QWidget* parent) : QWidget(parent), tag_(tag) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(28, 28);
    symbol_->setAlignment(Qt::AlignCenter);
    name_ = new QLabel(tag.name, this);
    // Plain text keeps a name such as "<b>x</b>" from being read as markup by the label.
    name_->setTextFormat(Qt::PlainText);
    // Both buttons start with a transparent icon; the visible one is set in the callback below,
    // where the scheme is known.
    edit_ = TagSheetParts::symbolButton("square.and.pencil", 16, QColor(Qt::transparent),
                                        tr("Edit %1").arg(tag.name), this);
    delete_ = TagSheetParts::symbolButton("trash", 16, QColor(Qt::transparent), tr("Delete %1").arg(tag.name),
                                          this);
    Theme::follow(this, [this] {
        const ColorScheme scheme = Theme::schemeOf(this);
        const QColor text = Theme::themeTextColor(scheme);
        symbol_->setPixmap(TagSheetParts::symbol(tag_.icon, 16, tag_.symbolColor(scheme)));
        TagSheetParts::setTextColor(name_, text);
        edit_->setIcon(QIcon(TagSheetParts::symbol("square.and.pencil", 16, text)));
        // The delete symbol follows the named primary text colour.
        delete_->setIcon(
            QIcon(TagSheetParts::symbol("trash", 16, Theme::color(NamedColor::AppTextPrimary, scheme))));
    });
    row->addWidget(symbol_);
    row->addWidget(name_);
    row->addStretch(1);
    row->addWidget(edit_);
    row->addWidget(delete_);
    connect(edit_, &QToolButton::clicked, this, &TagRowView::editRequested);
    connect(delete_, &QToolButton::clicked, this, &TagRowView::deleteRequested);
}

// The scheme is read on each call, so no stored colour has to be refreshed when it changes.
QColor TagRowView::tintStart() const {
    QColor color = tag_.displayColor(Theme::schemeOf(this));
    color.setAlphaF(0.2f);
    return color;
}

QColor TagRowView::tintEnd() const {
    QColor color = tag_.displayColor(Theme::schemeOf(this));
    color.setAlphaF(0.08f);
    return color;
}

void TagRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs corner to corner, from the stronger tint at the top left to the fainter
    // one at the bottom right.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, tintStart());
    gradient.setColorAt(1, tintEnd());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, gradient);
}
