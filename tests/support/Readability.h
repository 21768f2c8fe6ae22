#pragma once
// Reads a window as a person would: every visible text against the background painted under it, and
// whether the text fits the widget that shows it.

#include "ui/Theme.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace Readability {

// The user's theme choice, stored and applied to every window as the sidebar's theme button does it.
void chooseScheme(ColorScheme scheme);

// The relative-luminance contrast of two opaque colours, 1 to 21.
double contrast(const class QColor& a, const class QColor& b);

// One line per text that falls short: where it is, what it says, and why. Text of 18 pt and more (14 pt
// bold), the marks of check boxes, icons (of labels and buttons), the symbols a widget paints itself and
// the outlines of the shapes it fills with the user's colours need 3:1; any other text, and the texts a
// widget paints itself, 4.5:1. A text is clipped when it needs more room than its widget's contents rect
// gives it and does not end in "…"; no two texts may be painted over each other. Disabled controls are left
// out. Only the widgets inside within are read when it is given (a sheet over a dimmed screen).
QStringList problems(QWidget* window, QWidget* within = nullptr);

// One line per place where the user's text is not shown exactly as typed: a widget whose accessible name or
// text holds userText must paint it as it stands (no markup applied, no "&" taken for a shortcut key) and
// give it to assistive technology the same; and no button, or item of a button's menu, has a shortcut key
// marked in its text (the program marks none of its own).
QStringList plainTextProblems(QWidget* window, const QString& userText, QWidget* within = nullptr);

} // namespace Readability
