#pragma once

#include "ui/Theme.h"

#include <functional>

class QAbstractButton;
class QFrame;
class QLabel;

namespace Theme {

// Runs apply now and again each time the scheme changes (the application palette is replaced), for as long
// as widget lives. Colours fixed when a widget is made (a label's palette, a tinted icon) stay right only
// when set this way.
void follow(QWidget* widget, std::function<void()> apply);

// A widget's style sheet, made again from the scheme each time the scheme changes.
void followStyleSheet(QWidget* widget, std::function<QString()> sheet);

// A label's text in a named colour of the scheme it is drawn in, following scheme changes.
void followTextColor(QLabel* label, NamedColor color);

// A label's picture, or a button's icon, of a symbol in a named colour, following scheme changes.
void followSymbol(QLabel* label, const QString& symbolName, QSize size, NamedColor color);
void followIcon(QAbstractButton* button, const QString& symbolName, NamedColor color);

// A 1-point horizontal rule in the scheme's border colour, following scheme changes (a plain frame line
// would take the text colour).
QFrame* divider(QWidget* parent);

} // namespace Theme
