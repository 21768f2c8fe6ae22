#pragma once
// Another program's windows as assistive technology sees them, over the accessibility bus (AT-SPI). The
// program must expose itself: start a Qt program with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace AccessibleWindows {

// The labels of the program's window that holds a push button (or switch) of this accessible name; none
// while there is no such window.
std::optional<QStringList> labelsBesideButton(qint64 pid, const QString& buttonName);

// Presses the program's push button (or toggle) of this accessible name; false when there is none.
bool pressButton(qint64 pid, const QString& buttonName);

// Presses the push button of this name in the program's window that also shows a label with labelText
// (a dialog's message, say), when another window has a button of the same name; false when there is none.
bool pressButtonBesideLabel(qint64 pid, const QString& buttonName, const QString& labelText);
// Replaces the text of the program's text field of this accessible name; false when there is none.
bool setText(qint64 pid, const QString& fieldName, const QString& text);
// Copies the field's characters from start to end to the clipboard, as the field's own copy does; and
// pastes the clipboard into it at a position. False when there is no such field or it refused.
bool copyText(qint64 pid, const QString& fieldName, int start, int end);
bool pasteText(qint64 pid, const QString& fieldName, int position);

// Presses the button of this name inside the program's element named containerName (not a label), as when
// several cards hold buttons of the same name; false when there is none.
bool pressButtonWithin(qint64 pid, const QString& containerName, const QString& buttonName);

// Whether the element named containerName holds a button of this name.
bool hasButtonWithin(qint64 pid, const QString& containerName, const QString& buttonName);

// Presses the entry of a menu button's menu inside the element named containerName; the menu may be closed.
bool pressMenuItemWithin(qint64 pid, const QString& containerName, const QString& itemName);

// The middle of the program's text field of this accessible name on the screen, where a click goes into
// it; none when there is none.
std::optional<QPoint> textFieldCenter(qint64 pid, const QString& fieldName);
// The middle of the program's object of this name (any role) on the screen; none when there is none.
std::optional<QPoint> centerOf(qint64 pid, const QString& name);

// The screen rectangle of the program's control of this name (any role but a label, which may share a
// field's name), and of the window holding it; none when there is none.
struct Placement {
    QRect object;
    QRect window;
};
std::optional<Placement> placementOf(qint64 pid, const QString& name);

// Whether an object of this name (any role) shows on the screen: a hidden one may still be on the bus.
bool showsNamed(qint64 pid, const QString& name);

// The screen rectangles of the scroll bars showing in the program's windows that run sideways.
QList<QRect> horizontalScrollBars(qint64 pid);

// The accessible names of the labels in every window of the program.
QStringList labels(qint64 pid);

// The accessible description of the program's object of this name (a label that names its role and
// describes its changing content); none when there is none.
std::optional<QString> descriptionOf(qint64 pid, const QString& name);

// The whole text of the program's text field or read-only text area of this accessible name; none when
// there is none.
std::optional<QString> textOf(qint64 pid, const QString& fieldName);

// Every object of the program's windows as "role: name", for a failure message.
QStringList describe(qint64 pid);

} // namespace AccessibleWindows
