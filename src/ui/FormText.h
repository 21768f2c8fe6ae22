#pragma once

#include "ui/Theme.h"

#include <QColor>
#include <QLabel>

#include <optional>

// The shared text styles of forms and headings.
namespace FormText {

// The label above a form input: body font, regular weight, "AppTextPrimary", 2 points of space below.
QLabel* label(const QString& text, QWidget* parent = nullptr);

// The help line under a form input: caption font, "AppTextSecondary", 2 points above and 3 at the start.
QLabel* help(const QString& text, QWidget* parent = nullptr);

// Text a user typed, for a button, menu item or action, whose "&" would otherwise mark a shortcut key.
QString literal(const QString& text);

// A heading: the title-3 font in the given colour, else the primary text colour of the scheme.
void applyHeadline(QLabel* label, std::optional<QColor> color = std::nullopt);

// A form section: 12 points of space above and below its content.
void applySection(QWidget* section);

// Sets a label's text colour.
void setTextColor(QLabel* label, const QColor& color);

} // namespace FormText
