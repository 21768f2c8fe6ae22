/*
 * Composes the texts of two information dialogs and opens them. The show functions pass a title
 * and a text to present, which makes the box; checksText can also be used without a dialog.
 */
#include "app/PermissionsDialog.h"

#include "capture/PermissionService.h"

#include <QMessageBox>

namespace PermissionsDialog {

namespace {

// The title serves as both window title and main text, with the details below it as informative
// text. The box deletes itself on closing, so a caller must not use the returned pointer after
// that.
QMessageBox* present(QWidget* parent, const QString& title, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, title, title, QMessageBox::Ok, parent);
    box->setInformativeText(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(title);
    box->open();
    return box;
}

} // namespace

// Each check gives one paragraph, and a failed one has its guidance added. For true and false the
// result is "Microphone: an input device exists.", an empty line, then "Pasting: not possible
// here. " and the guidance for accessibility.
QString checksText(bool hasInputDevice, bool canPasteKeys) {
    const QString microphone = hasInputDevice
                                   ? QStringLiteral("Microphone: an input device exists.")
                                   : QStringLiteral("Microphone: no input device was found. ") +
                                         PermissionService::guidance(PermissionService::Kind::microphone);
    const QString pasting = canPasteKeys
                                ? QStringLiteral("Pasting: ") + PermissionService::pastingAvailable()
                                : QStringLiteral("Pasting: not possible here. ") +
                                      PermissionService::guidance(PermissionService::Kind::accessibility);
    return microphone + QStringLiteral("\n\n") + pasting;
}

QString microphoneToolText() {
    return QStringLiteral(
        "No sound settings program is installed. List the input devices with "
        "\"pactl list short sources\" and choose one with \"pactl set-default-source NAME\", "
        "or install pavucontrol.");
}

QMessageBox* showChecks(QWidget* parent, bool hasInputDevice, bool canPasteKeys) {
    return present(parent, QStringLiteral("Permissions"), checksText(hasInputDevice, canPasteKeys));
}

QMessageBox* showMicrophoneTool(QWidget* parent) {
    return present(parent, QStringLiteral("Microphone"), microphoneToolText());
}

} // namespace PermissionsDialog
