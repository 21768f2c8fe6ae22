/*
 * Shows a small modal sheet that asks before a key is deleted and turns the answer into a signal.
 * The buttons end in the dialog's accept or reject, and the signals those raise are passed on as
 * confirmed and cancelled, so the owner listens to one pair however the sheet was answered. The
 * sheet never touches a key itself.
 */
#include "providers/ProviderKeyDeleteConfirmationView.h"

#include "platform/Icons.h"
#include "providers/ProviderWidgets.h"
#include "ui/SheetKeys.h"
#include "ui/StyledButton.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ProviderKeyDeleteConfirmationView::ProviderKeyDeleteConfirmationView(const QString& provider, QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setFixedSize(300, 220);
    setWindowTitle(QStringLiteral("Delete API Key?"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);

    QLabel* title =
        ProviderWidgets::label(QStringLiteral("Delete API Key?"), Theme::systemFont(18, QFont::DemiBold),
                               NamedColor::AppTextPrimary, this);
    title->setContentsMargins(16, 10, 16, 0);
    column->addWidget(title);
    QLabel* text =
        ProviderWidgets::label(message(provider), Theme::systemFont(14), NamedColor::AppTextSecondary, this);
    text->setContentsMargins(16, 0, 16, 0);
    column->addWidget(text);

    auto* buttons = new QHBoxLayout;
    cancel_ = new StyledButton(QStringLiteral("Cancel"), StyledButton::Kind::secondary, this);
    cancel_->setAccessibleName(QStringLiteral("Cancel"));
    delete_ = new StyledButton(QStringLiteral("DELETE"), StyledButton::Kind::danger, this);
    delete_->setAccessibleName(QStringLiteral("DELETE"));
    delete_->setIcon(Icons::icon(QStringLiteral("trash"), Qt::white));
    buttons->addWidget(cancel_);
    buttons->addStretch();
    buttons->addWidget(delete_);
    column->addLayout(buttons);

    // This focus is what makes a plain Return confirm. With the focus on Cancel, Return would
    // press that instead.
    delete_->setFocus();
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(delete_, &QAbstractButton::clicked, this, &QDialog::accept);
    // Tied to the dialog's own signals and not to the buttons, so an answer given by keyboard is
    // forwarded too.
    connect(this, &QDialog::accepted, this, &ProviderKeyDeleteConfirmationView::confirmed);
    connect(this, &QDialog::rejected, this, &ProviderKeyDeleteConfirmationView::cancelled);
}

// The name is put in exactly as given: "Groq" yields "Are you sure you want to delete your Groq
// API Key?" and the warning after it.
QString ProviderKeyDeleteConfirmationView::message(const QString& provider) {
    return QStringLiteral("Are you sure you want to delete your ") + provider +
           QStringLiteral(
               " API Key? This will disable all cloud features for this provider until a new key is "
               "added.");
}

void ProviderKeyDeleteConfirmationView::keyPressEvent(QKeyEvent* event) {
    // Return presses the focused button, the confirm button (the default) at first; Escape is left to the
    // dialog, which cancels.
    if (SheetKeys::handleReturn(this, event, [this] { accept(); }))
        return;
    QDialog::keyPressEvent(event);
}

// The scheme is looked up at each paint, so a repaint is enough to follow a switch between light
// and dark.
void ProviderKeyDeleteConfirmationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::translucentCard, Theme::schemeOf(this),
                            12);
}
