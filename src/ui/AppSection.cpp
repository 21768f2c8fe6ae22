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
    title_->setTextFormat(Qt::PlainText);
    FormText::applyHeadline(title_);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    // Header content that expands takes the rest of the line (a link pushed to its end); other content
    // stays beside the title.
    const bool expands =
        headerContent && (headerContent->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
    if (headerContent)
        header->addWidget(headerContent, expands ? 1 : 0, Qt::AlignVCenter);
    if (!expands)
        header->addStretch(1);
    column->addLayout(header);
    if (content)
        column->addWidget(content);
}
