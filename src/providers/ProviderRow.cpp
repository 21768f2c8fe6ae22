/*
 * Shows one provider as a card: an optional round selector that makes it active, and a wide button
 * with symbol, name, badge and state. The constructor builds the widgets once; showFields() then
 * fills in what depends on the fields or the colour scheme, both after setFields() and when the
 * scheme changes. Clicks leave through the callbacks in fields_, which are looked up at the click,
 * so a replaced callback takes effect at once. The row decides nothing about the provider and
 * shows what it was last given.
 */
#include "providers/ProviderRow.h"

#include "platform/Icons.h"
#include "providers/ProviderPresentation.h"
#include "providers/ProviderWidgets.h"
#include "ui/SchemeFollow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// The texts sit inside a button with a style sheet, and under one a label is drawn in the sheet's colour,
// not its palette's: the colour goes into the label's own sheet as well.
void setRowTextColor(QLabel* label, const QColor& color) {
    ProviderWidgets::setTextColor(label, color);
    // HexArgb keeps the alpha, which the plain colour name would drop: an opaque Qt::gray becomes
    // #ffa0a0a4.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.name(QColor::HexArgb)));
}

} // namespace

ProviderRow::ProviderRow(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
    using namespace ProviderWidgets;
    const QString name = ProviderPresentation::displayName(fields_.provider);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);

    // Without this option no selector is made, which is why showFields() tests the pointer before
    // using it.
    if (fields_.showActiveSelector) {
        selector_ = new QPushButton(this);
        selector_->setFlat(true);
        selector_->setIconSize(QSize(20, 20));
        selector_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // A copy runs: the action may hand this row new fields while it runs.
        connect(selector_, &QPushButton::clicked, this, [this] {
            // The button is disabled for an unconfigured provider, and this test holds the
            // callback to the same rule. An unset action makes the click do nothing.
            if (const auto action = fields_.onSetActive; fields_.isConfigured && action)
                action();
        });
        row->addWidget(selector_);
    }

    main_ = new QPushButton(this);
    main_->setFlat(true);
    // The button has no text of its own, since the name sits in a child label, so assistive tools
    // need it set here.
    main_->setAccessibleName(name);
    main_->setCursor(Qt::PointingHandCursor);
    main_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without a minimum the row could be squeezed below its contents.
    main_->setMinimumHeight(44);
    auto* content = new QHBoxLayout(main_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    content->addWidget(iconTile(ProviderPresentation::symbolName(fields_.provider), 40, 20, main_));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    title_ = label(name, Fonts::shared().bodyMediumFont, titleText(this), main_);
    titleRow->addWidget(title_);
    badge_ = label(QStringLiteral("Active"), Theme::systemFont(10, QFont::DemiBold), Qt::white, main_);
    badge_->setWordWrap(false);
    // The accent is written into the style sheet as a fixed colour name, so the sheet has to be
    // built again at each scheme switch.
    Theme::follow(badge_, [this] {
        badge_->setStyleSheet(
            QStringLiteral("QLabel { color: white; background: %1; border-radius: 7px; padding: 2px 6px; }")
                .arg(accent(badge_).name()));
    });
    titleRow->addWidget(badge_);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    state_ = label(QString(), Fonts::shared().captionFont, QColor(Qt::gray), main_);
    texts->addWidget(state_);
    content->addLayout(texts, 1);
    content->addWidget(symbol(QStringLiteral("chevron.right"), 10, NamedColor::AppTextSecondary, main_));
    connect(main_, &QPushButton::clicked, this, [this] {
        // Copied for the same reason as in the selector: the callback may replace fields_, and
        // with it the function that is running.
        if (const auto action = fields_.onConfigure)
            action();
    });
    row->addWidget(main_, 1);
    // Followed on the state label: the row itself, holding no palette of its own, is not always told of a
    // switch, while a label with a palette is.
    Theme::follow(state_, [this] { showFields(); });
}

void ProviderRow::setFields(Fields fields) {
    // Name, symbol and selector were built from these two values and are not rebuilt, so the row
    // keeps its own and ignores those passed in. The configured and active states and the
    // callbacks are taken over.
    fields.provider = fields_.provider;
    fields.showActiveSelector = fields_.showActiveSelector;
    fields_ = std::move(fields);
    showFields();
}

void ProviderRow::showFields() {
    using namespace ProviderWidgets;
    if (selector_) {
        // Active is tested before configured. A provider that is active but has lost its
        // configuration gets the accent colour, faded to 40 percent by the next step, and a
        // disabled button.
        QColor color = fields_.isActive       ? Theme::color(NamedColor::AppAccentText, this)
                       : fields_.isConfigured ? mutedText(this)
                                              : QColor(Qt::gray);
        if (!fields_.isConfigured)
            color.setAlphaF(0.4);
        selector_->setIcon(Icons::icon(
            fields_.isActive ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"), color));
        // The selector shows only an icon, so this one text serves both as its tooltip and as its
        // accessible name.
        const QString help = selectorHelp(fields_.isConfigured, fields_.isActive);
        selector_->setToolTip(help);
        selector_->setAccessibleName(help);
        selector_->setEnabled(fields_.isConfigured);
    }
    // Both conditions are needed: a row built without a selector shows no badge, even when its
    // fields say active.
    badge_->setVisible(fields_.showActiveSelector && fields_.isActive);
    const QString state =
        fields_.isConfigured ? QStringLiteral("Configured") : QStringLiteral("Not Configured");
    state_->setText(state);
    state_->setAccessibleName(state);
    // Set on every pass, because a colour written into a label's style sheet does not follow the
    // scheme by itself.
    setRowTextColor(title_, titleText(this));
    setRowTextColor(state_, stateColor(fields_.isConfigured, Theme::schemeOf(this)));
}

QColor ProviderRow::stateColor(bool isConfigured, ColorScheme scheme) {
    if (isConfigured)
        return Theme::color(NamedColor::AppAccentText, scheme);
    // The grey of "Not Configured" reads on dark only (2.5:1 on the light card); on light a darker one.
    return scheme == ColorScheme::dark ? QColor(Qt::gray) : QColor(0x6B, 0x6B, 0x6B);
}

QString ProviderRow::selectorHelp(bool isConfigured, bool isActive) {
    // Tested first, so an active provider without a configuration is also told to configure before
    // anything else.
    if (!isConfigured)
        return QStringLiteral("Configure first, then tap to activate");
    return isActive ? QStringLiteral("Active for Tolva Edit") : QStringLiteral("Tap to use this provider");
}

void ProviderRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    QColor fill =
        Theme::schemeOf(this) == ColorScheme::dark ? QColor(0x1E, 0x1E, 0x20) : QColor(0xF5, 0xF5, 0xF5);
    // At 40 percent opacity the background behind the row shows through, so the colour seen
    // depends on what the row lies on.
    fill.setAlphaF(0.4);
    painter.fillPath(shape, fill);
}
