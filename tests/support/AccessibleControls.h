#pragma once
// The program's own windows as assistive technology sees them, through the same accessibility interfaces
// that the desktop's accessibility bus reads: controls are found by role and accessible name, and pressed
// by their press action, as a screen reader would.

#include <QString>
#include <QStringList>

class QWidget;

namespace AccessibleControls {

// The accessible names of the push buttons under widget (its own window and child windows included).
QStringList buttonNames(QWidget* widget);

// Presses the first push button of that accessible name under widget and waits for its click; false when
// there is none.
bool press(QWidget* widget, const QString& name);

} // namespace AccessibleControls
