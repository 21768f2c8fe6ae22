/*
 * Stacks a symbol, a title and a hint between two equal stretches, which keeps the group
 * vertically centred at any height. The labels themselves hold the texts, so reading a text back
 * asks its label. The symbol is set once in the constructor, and only the two texts can be
 * replaced later.
 */
#include "ui/EmptyState.h"

#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& symbolName, int symbolSize, const QString& title, const QString& hint,
                       QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    // With no spacing from the layout, the gaps come from the labels' own top margins: 10 above
    // the title and 2 above the hint.
    column->setSpacing(0);
    column->addStretch(1);
    auto* symbol = new QLabel(this);
    symbol->setAlignment(Qt::AlignCenter);
    // In the accent's readable tone: faded, the accent reads under 3:1 on the page.
    Theme::followSymbol(symbol, symbolName, {symbolSize, symbolSize}, NamedColor::AppAccentText);
    title_ = new QLabel(title, this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    title_->setFont(Theme::systemFont(16, QFont::Medium));
    title_->setContentsMargins(0, 10, 0, 0);
    Theme::followTextColor(title_, NamedColor::AppTextPrimary);
    hint_ = new QLabel(hint, this);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setFont(Theme::systemFont(12));
    hint_->setContentsMargins(0, 2, 0, 0);
    Theme::followTextColor(hint_, NamedColor::AppTextSecondary);
    column->addWidget(symbol);
    column->addWidget(title_);
    column->addWidget(hint_);
    column->addStretch(1);
}

void EmptyState::setTexts(const QString& title, const QString& hint) {
    title_->setText(title);
    hint_->setText(hint);
}

QString EmptyState::title() const {
    return title_->text();
}

QString EmptyState::hint() const {
    return hint_->text();
}
