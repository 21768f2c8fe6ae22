#pragma once

class QApplication;

// Every multi-line text area of the program lets the shape behind it show through: when one is laid out
// its viewport stops drawing a background of its own.
namespace TransparentTextViews {

void install(QApplication& application);

} // namespace TransparentTextViews
