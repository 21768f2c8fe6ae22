/*
 * Lays out a title row as symbol, title and stretch, with later additions after the stretch so
 * that they end up at the far side. Both constructors must set title_ before they call build(),
 * which sets its font and places it.
 */
#include "ui/PageTitle.h"

#include "ui/SchemeFollow.h"

#include <QHBoxLayout>
#include <QLabel>

PageTitle::PageTitle(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent), title_(nullptr) {
    label_ = new QLabel(title, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setAccessibleName(title);
    Theme::followTextColor(label_, NamedColor::AppTextPrimary);
    title_ = label_;
    build(symbol);
}

PageTitle::PageTitle(const QString& symbol, QWidget* title, QWidget* parent)
    : QWidget(parent), title_(title) {
    title_->setParent(this);
    build(symbol);
}

void PageTitle::build(const QString& symbol) {
    setFixedHeight(height);
    // Set here rather than in a constructor, so a widget handed in gets the same font as the built
    // label.
    title_->setFont(Theme::systemFont(fontSize, QFont::Bold));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    auto* mark = new QLabel(this);
    Theme::followSymbol(mark, symbol, QSize(fontSize, fontSize), NamedColor::AppAccentText);
    row_->addWidget(mark, 0, Qt::AlignVCenter);
    row_->addWidget(title_, 0, Qt::AlignVCenter);
    row_->addStretch(1);
}

void PageTitle::addTrailing(QWidget* widget) {
    widget->setParent(this);
    row_->addWidget(widget, 0, Qt::AlignVCenter);
}

void PageTitle::addTrailingSpacing(int size) {
    row_->addSpacing(size);
}
