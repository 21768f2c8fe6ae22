#pragma once

#include <QAccessibleInterface>

// Scroll areas as screen readers see them: the viewport, then the bars and the corner widget while they
// show. Qt's own interface answers a request for a child by an index the client learnt before a bar hid
// by reading past its list, and the program dies; this one answers with no child.
namespace ScrollAreaAccessibility {

// The factory: an interface for a QScrollArea, else none.
QAccessibleInterface* interfaceFor(const QString& className, QObject* object);

// Must run before the application object exists: factories are asked in the order they were installed,
// and the application installs Qt's own.
void install();

} // namespace ScrollAreaAccessibility
