/*
 * Tells the user that a feature needs a provider's API key and offers the way to the settings. The
 * open button leaves the wanted tab and provider in the user defaults, then emits a signal for
 * whoever shows the settings. Both buttons end in reject(), so the dialog's result does not tell
 * them apart; only the signal does.
 */
#include "tools/APIKeyRequiredView.h"

#include "platform/Icons.h"
#include "platform/UserDefaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

APIKeyRequiredView::APIKeyRequiredView(const QString& providerName, const QString& providerId,
                                       UserDefaults& defaults, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("API Key Required"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(Icons::pixmap(QStringLiteral("key.fill"), {36, 36},
                                    palette().color(QPalette::Highlight), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("API Key Required"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* message = new QLabel(this);
    message->setTextFormat(Qt::RichText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    // The text is rich text, so the name is escaped; a "<" or "&" in it would otherwise be read as
    // markup.
    message->setText(
        QStringLiteral("This feature requires a <b>%1</b> API key to function. Add your key in the "
                       "Providers settings to enable it.")
            .arg(providerName.toHtmlEscaped()));
    column->addWidget(message);
    open_ = new QPushButton(QStringLiteral("Open Providers Settings"), this);
    open_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    column->addWidget(open_);
    column->addWidget(cancel_);

    // The defaults are captured by reference and have to outlive the dialog, while the provider id
    // is copied.
    connect(open_, &QPushButton::clicked, this, [this, providerId, &defaults] {
        hide();
        // Both values are written before the signal, so a directly connected receiver already
        // finds them.
        defaults.setValue(QLatin1String(pendingSettingsTabKey), QStringLiteral("providers"));
        defaults.setValue(QLatin1String(pendingProviderSelectionKey), providerId);
        Q_EMIT providersSettingsRequested();
        reject();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}
