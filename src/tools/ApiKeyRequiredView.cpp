/*
 * Builds a fixed-width modal dialog that reports a missing provider key and gives two ways out.
 * Cancelling rejects the dialog and stores nothing. The open button accepts it, writes two pending
 * settings and then calls the navigate callback. That last part is static, so it can also run
 * without a dialog.
 */
#include "tools/ApiKeyRequiredView.h"

#include "platform/Icons.h"
#include "platform/UserDefaults.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ApiKeyRequiredView::ApiKeyRequiredView(const QString& providerName, const QString& providerId,
                                       UserDefaults& defaults, std::function<void()> navigate,
                                       QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setWindowTitle(tr("API Key Required"));
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->setContentsMargins(20, 24, 20, 20);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(Icons::pixmap("key.fill", {36, 36}, QColor(255, 149, 0)));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = new QLabel(tr("API Key Required"), this);
    title->setFont(Theme::systemFont(18, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new QLabel(message(providerName), this);
    // Set explicitly because message() marks the provider name in bold.
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(Theme::systemFont(13));
    column->addWidget(text);

    auto* open = new QPushButton(tr("Open Providers Settings"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setFlat(true);
    column->addWidget(open);
    column->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // providerId and navigate are kept by value, but defaults is held by reference and must
    // outlive the dialog. accept() comes first, so the modal dialog is closed before navigation
    // starts.
    connect(open, &QPushButton::clicked, this, [this, &defaults, providerId, navigate = std::move(navigate)] {
        accept();
        openProviderSettings(defaults, providerId, navigate);
    });
}

void ApiKeyRequiredView::openProviderSettings(UserDefaults& defaults, const QString& providerId,
                                              const std::function<void()>& navigate) {
    // Both values are written before navigate runs, so a settings page opened by it can already
    // find them.
    defaults.setValue("pendingSettingsTab", QStringLiteral("providers"));
    defaults.setValue("pendingProviderSelection", providerId);
    if (navigate)
        navigate();
}

QString ApiKeyRequiredView::message(const QString& providerName) {
    // Escaping keeps an ampersand or angle bracket in the name from being read as markup by the
    // rich-text label.
    return tr("This feature requires a <b>%1</b> API key to function. Add your key in the Providers settings "
              "to "
              "enable it.")
        .arg(providerName.toHtmlEscaped());
}
