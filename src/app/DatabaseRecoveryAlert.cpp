/*
 * Puts two database outcomes into words and dialogs. A recovery, which has already happened, is
 * reported in a box that opens without blocking and frees itself when closed. A failure to open is
 * asked about in a box that blocks until the user answers, and the answer goes back to the caller
 * as a bool. Both dialogs take their text from the message overload for their type.
 */
#include "app/DatabaseRecoveryAlert.h"

#include "storage/DatabaseManager.h"

#include <QMessageBox>
#include <QPushButton>

namespace DatabaseRecoveryAlert {

QString message(const DatabaseRecovery& recovery) {
    // A kept path means the old file was moved aside; without one the move failed, and the text
    // names the original path and the reason instead.
    if (recovery.keptAs) {
        return QStringLiteral("Corvellan could not read its database. The old file was kept as %1, and a new "
                              "one was started.")
            .arg(*recovery.keptAs);
    }
    // Both values go into one arg call, which fills the markers in a single pass: a path that
    // contains "%2" stays as it is, where chained calls would put the error text into it.
    return QStringLiteral("Corvellan could not read its database at %1 and could not move it aside: %2. The "
                          "file was left as it is, and nothing will be saved until it is moved away.")
        .arg(recovery.originalPath, recovery.moveError);
}

void present(const DatabaseRecovery& recovery, QWidget* parent) {
    // On the heap because open() returns at once and the box must outlive this function;
    // WA_DeleteOnClose then frees it, also when there is no parent.
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Corvellan"));
    box->setIcon(QMessageBox::Warning);
    box->setText(message(recovery));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setAccessibleName(ok->text());
    box->setDefaultButton(ok);
    box->open();
}

QString message(const DatabaseOpenFailure& failure) {
    // Stays empty for a value outside the listed causes, so the text would then be the closing
    // advice alone.
    QString what;
    switch (failure.cause) {
    case DatabaseOpenFailure::Cause::inUse:
        what = QStringLiteral("The database at %1 is in use by another program.").arg(failure.path);
        break;
    case DatabaseOpenFailure::Cause::diskFull:
        what =
            QStringLiteral("Corvellan cannot open its database at %1: the disk is full.").arg(failure.path);
        break;
    case DatabaseOpenFailure::Cause::cannotWrite:
        what = QStringLiteral("The database at %1 cannot be written.").arg(failure.path);
        break;
    case DatabaseOpenFailure::Cause::other:
        what =
            QStringLiteral("Corvellan cannot open its database at %1: %2.").arg(failure.path, failure.detail);
        break;
    }
    return what + QStringLiteral(" Nothing was moved or deleted. Choose Retry once this is solved, or Quit.");
}

bool askRetry(const DatabaseOpenFailure& failure) {
    // Has no parent, so it can be shown before a main window exists; it can live on the stack
    // because exec() returns after the choice is made.
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Corvellan"));
    box.setIcon(QMessageBox::Warning);
    box.setText(message(failure));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* retry = box.addButton(QStringLiteral("Retry"), QMessageBox::AcceptRole);
    QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    retry->setAccessibleName(retry->text());
    quit->setAccessibleName(quit->text());
    box.setDefaultButton(retry);
    // Escape and the window's close button count as Quit, so both make the function return false.
    box.setEscapeButton(quit);
    box.exec();
    return box.clickedButton() == retry;
}

} // namespace DatabaseRecoveryAlert
