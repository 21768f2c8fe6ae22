#pragma once

#include "ui/Theme.h"

#include <functional>

class QLabel;

namespace Theme {

// Runs apply now and again each time the scheme changes (the application palette is replaced), for as long
// as widget lives. Colours fixed when a widget is made (a label's palette, a tinted icon) stay right only
// when set this way.
void follow(QWidget* widget, std::function<void()> apply);

// A label's text in a named colour of the scheme it is drawn in, following scheme changes.
void followTextColor(QLabel* label, NamedColor color);

} // namespace Theme
