/*
 * Turns the dictation's feedback calls into desktop effects. Showing and hiding go straight to the
 * indicator window, while the recording and processing flags go to the shared recording
 * coordinator, with the mode translated on the way. Alerts are message boxes that live on their
 * own and report the chosen button through a callback.
 */
#include "session/DesktopDictationFeedback.h"

#include "capture/SoundEffectService.h"
#include "capture/UnifiedRecordingCoordinator.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// The two enums are distinct types that share enumerator names, so the value is mapped by hand.
// Anything but local becomes cloud, which a newly added mode would also get.
UnifiedRecordingCoordinator::TranscriptionMode indicatorMode(TranscriptionMode mode) {
    return mode == TranscriptionMode::local ? UnifiedRecordingCoordinator::TranscriptionMode::local
                                            : UnifiedRecordingCoordinator::TranscriptionMode::cloud;
}

} // namespace

DesktopDictationFeedback::DesktopDictationFeedback(UnifiedRecordingIndicatorWindow& indicator,
                                                   UnifiedRecordingCoordinator& recording,
                                                   SoundEffectService& sounds, QObject* parent)
    : QObject(parent), indicator_(indicator), recording_(recording), sounds_(sounds) {}

void DesktopDictationFeedback::showIndicator(bool isRecording, bool isProcessing, bool isLocal) {
    indicator_.show(isRecording, isProcessing, isLocal);
}

void DesktopDictationFeedback::hideIndicator() {
    indicator_.hide();
}

void DesktopDictationFeedback::setIndicatorRecording(bool recording, TranscriptionMode mode) {
    recording_.setRecording(recording, indicatorMode(mode));
}

void DesktopDictationFeedback::setIndicatorProcessing(bool processing, TranscriptionMode mode) {
    recording_.setProcessing(processing, indicatorMode(mode));
}

void DesktopDictationFeedback::playStartSound() {
    sounds_.playStartSound();
}

void DesktopDictationFeedback::playStopSound() {
    sounds_.playStopSound();
}

// The alert comes to the front over every window; it does not block the event loop while it waits.
void DesktopDictationFeedback::showAlert(const DictationAlert& alert, std::function<void(int)> answered) {
    // Allocated on the heap because this function returns while the alert is still open.
    auto* box = new QMessageBox(alert.style == DictationAlert::Style::warning ? QMessageBox::Warning
                                                                              : QMessageBox::Information,
                                alert.messageText, alert.messageText);
    box->setInformativeText(alert.informativeText);
    // Nothing else owns the box, which has no parent, so closing it must also delete it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Set before the box is shown, because changing a window flag on a visible widget hides it.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QList<QAbstractButton*> buttons;
    // The list is still empty for the first title, so that button gets the accept role and later
    // ones the reject role: with "Open Settings" and "Cancel", the first accepts and the second
    // rejects.
    for (const QString& title : alert.buttons)
        buttons << box->addButton(title,
                                  buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    // The lambda keeps its own copies of the button list and the callback, since both locals are
    // gone by the time the box closes. The answer is the position in alert.buttons, so 0 is the
    // first title; it is -1 if the clicked button is not in the list.
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answered = std::move(answered)] {
        if (answered)
            answered(int(buttons.indexOf(box->clickedButton())));
    });
    box->open();
    box->raise();
    box->activateWindow();
}
