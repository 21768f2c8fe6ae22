/*
 * Turns the outcome of an update check into a message box: an error, no update, or a newer version
 * with a button that opens its page. Outcomes that a background check keeps quiet are dropped
 * before a box is made.
 */
#include "app/UpdateAlert.h"

#include "platform/Workspace.h"

#include <QMessageBox>
#include <QPushButton>

namespace UpdateAlert {

void present(const Updater::Result& result, bool userInitiated, Workspace& workspace, QWidget* parent) {
    // A result has two layers: an error, or an optional that is empty when there is no update. The
    // error test has to come first, here and in the branches below, because the optional exists
    // only without an error.
    const bool newer = result && result->has_value();
    if (!userInitiated && !newer)
        return;
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    if (!result) {
        box->setIcon(result.error().code() == UpdateCheckError::notConfigured ? QMessageBox::Information
                                                                              : QMessageBox::Warning);
        box->setText(result.error().code() == UpdateCheckError::notConfigured
                         ? QStringLiteral("Updates come through your package manager.")
                         : QStringLiteral("The update check failed."));
        box->setInformativeText(result.error().description());
        box->setStandardButtons(QMessageBox::Ok);
    } else if (!newer) {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You're up to date!"));
        box->setInformativeText(QStringLiteral("Corvellan %1 is currently the newest version available.")
                                    .arg(QStringLiteral(CORVELLAN_VERSION)));
        box->setStandardButtons(QMessageBox::Ok);
    } else {
        const AvailableUpdate update = **result;
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("A new version of Corvellan is available!"));
        box->setInformativeText(QStringLiteral("Corvellan %1 is now available; you have %2.")
                                    .arg(update.version, QStringLiteral(CORVELLAN_VERSION)));
        QPushButton* open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        // The link is copied because update ends with this block, while workspace is held by
        // reference and has to outlive the box.
        QObject::connect(open, &QPushButton::clicked, box,
                         [&workspace, link = update.link] { workspace.openUrl(link); });
    }
    // Returns at once with the box still up, which is why the box has to be on the heap and delete
    // itself on closing.
    box->open();
}

} // namespace UpdateAlert
