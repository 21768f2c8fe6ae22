#include "app/DatabaseRecoveryAlert.h"

#include "storage/DatabaseManager.h"

#include <QMessageBox>
#include <QPushButton>

namespace DatabaseRecoveryAlert {

QString message(const DatabaseRecovery& recovery) {
    if (recovery.keptAs) {
        return QStringLiteral("Corvellan could not read its database. The old file was kept as %1, and a new "
                              "one was started.")
            .arg(*recovery.keptAs);
    }
    return QStringLiteral("Corvellan could not read its database at %1 and could not move it aside: %2. The "
                          "file was left as it is, and nothing will be saved until it is moved away.")
        .arg(recovery.originalPath, recovery.moveError);
}

void present(const DatabaseRecovery& recovery, QWidget* parent) {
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

} // namespace DatabaseRecoveryAlert
