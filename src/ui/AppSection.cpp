#include "ui/AppSection.h"

#include "ui/FormText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AppSection::AppSection(const QString& title, QWidget* content, QWidget* headerContent, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    FormText::applyHeadline(title_);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    if (headerContent)
        header->addWidget(headerContent, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    if (content)
        column->addWidget(content);
}
