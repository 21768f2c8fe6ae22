#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// What the popover's permission rows tell: the result of each check with what to do about it, and how to
// pick the microphone when the desktop has no sound settings to open.
namespace PermissionsDialog {

// The two checks' results, each with its advice.
QString checksText(bool hasInputDevice, bool canPasteKeys);
// Shown when no sound settings program is installed.
QString microphoneToolText();

// Shows the dialog without blocking; it deletes itself when closed.
QMessageBox* showChecks(QWidget* parent, bool hasInputDevice, bool canPasteKeys);
QMessageBox* showMicrophoneTool(QWidget* parent);

} // namespace PermissionsDialog
