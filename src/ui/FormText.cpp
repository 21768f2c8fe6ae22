/*
 * Gives labels and sections the fonts, margins and colours that forms share. Colours named by role
 * go through Theme::followTextColor, while a colour passed in by the caller is written straight
 * into the label's palette.
 */
#include "ui/FormText.h"

#include "ui/SchemeFollow.h"

#include <QLayout>

namespace FormText {

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QLabel* label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::shared().bodyFont);
    label->setContentsMargins(0, 0, 0, 2);
    Theme::followTextColor(label, NamedColor::AppTextPrimary);
    return label;
}

QLabel* help(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::shared().captionFont);
    label->setContentsMargins(3, 2, 0, 0);
    Theme::followTextColor(label, NamedColor::AppTextSecondary);
    return label;
}

QString literal(const QString& text) {
    QString escaped = text;
    // Qt shows a doubled "&" as a single one: "R&D" becomes "R&&D" and reads "R&D" on the button.
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void applyHeadline(QLabel* label, std::optional<QColor> color) {
    label->setFont(Fonts::shared().title3Font);
    // A given colour is set as it is and does not depend on the scheme.
    if (color)
        setTextColor(label, *color);
    else
        Theme::followTextColor(label, NamedColor::AppTextPrimary);
}

void applySection(QWidget* section) {
    // Starts from the present margins so that left and right stay as they were.
    QMargins margins = section->contentsMargins();
    margins.setTop(12);
    margins.setBottom(12);
    section->setContentsMargins(margins);
}

} // namespace FormText
