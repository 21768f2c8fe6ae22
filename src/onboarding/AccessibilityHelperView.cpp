/*
 * Builds a fixed-width sheet from three blocks, a warning header, a card of numbered steps and a
 * row of buttons, and reports the user's choice only through callbacks. The constructor does all
 * the layout. The open callback goes straight into its button's connection, while the dismiss
 * callback is kept as a member because both the skip button and reject() use it. Key presses and
 * window closing are intercepted so that neither hides the sheet by itself.
 */
#include "onboarding/AccessibilityHelperView.h"

#include "platform/Icons.h"
#include "ui/SchemeFollow.h"
#include "ui/StyledButton.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Word wrap lets a long or translated text grow downwards, since the sheet's width is fixed. The
// parent owns the label, and callers that want centred text set the alignment themselves.
QLabel* text(const QString& shown, const QFont& font, NamedColor color, QWidget* parent) {
    auto* label = new QLabel(shown, parent);
    label->setFont(font);
    label->setAccessibleName(shown);
    label->setWordWrap(true);
    Theme::followTextColor(label, color);
    return label;
}

// The card behind the steps.
class StepsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        // The clip has to be set before the background is painted, so that nothing is drawn
        // outside the 12-pixel corners.
        painter.setClipPath(shape);
        ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::cardBorder, Theme::schemeOf(this));
    }
};

// A numbered step: the number in an accent circle, then the text.
QWidget* step(int number, const QString& shown, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* badge = new QLabel(QString::number(number), row);
    // The 28-pixel square and the 14px radius in the style sheet belong together: half the side
    // makes a circle, so change both at once.
    badge->setFixedSize(28, 28);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(Theme::systemFont(14, QFont::DemiBold));
    // The number in the primary text colour: the accent reads 2.6:1 (dark) and 3.8:1 (light) on its own tint.
    Theme::followStyleSheet(badge, [badge] {
        // Colours are looked up inside the callback rather than captured, so each run uses the
        // scheme the badge has at that moment.
        QColor fill = Theme::color(NamedColor::AppAccentColor, badge);
        // An alpha of 0.2 becomes 0x33 in the ARGB name. The plain RGB form would drop it and give
        // a solid circle.
        fill.setAlphaF(0.2f);
        return QStringLiteral("QLabel { color: %1; background: %2; border-radius: 14px; }")
            .arg(Theme::color(NamedColor::AppTextPrimary, badge).name(QColor::HexArgb),
                 fill.name(QColor::HexArgb));
    });
    layout->addWidget(badge);
    // Stretch 1 gives the text all the width the fixed badge leaves over.
    layout->addWidget(text(shown, Theme::systemFont(13), NamedColor::AppTextPrimary, row), 1);
    return row;
}

} // namespace

AccessibilityHelperView::AccessibilityHelperView(std::function<void()> onOpenSystemSettings,
                                                 std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent), onDismiss_(std::move(onDismiss)) {
    setWindowTitle(tr("Accessibility Permission Needed"));
    // As wide as given; as tall as its steps need at the desktop's font, never squeezed until they are cut.
    setFixedWidth(sheetSize.width());
    setMinimumHeight(sheetSize.height());
    auto* column = new QVBoxLayout(this);
    // No side margins here, because each block sets its own. The card's row takes 32 on both
    // sides, leaving 480 - 64 = 416, and the card's inner margins leave 368 for a step. Badge and
    // spacing use 40 of that, so step text wraps at 328.
    column->setContentsMargins(0, 32, 0, 32);
    column->setSpacing(24);

    auto* header = new QVBoxLayout;
    header->setSpacing(12);
    auto* symbol = new QLabel(this);
    Theme::followSymbol(symbol, QStringLiteral("exclamationmark.triangle.fill"), QSize(48, 48),
                        NamedColor::AppWarningText);
    symbol->setAlignment(Qt::AlignCenter);
    header->addWidget(symbol);
    QLabel* title = text(tr("Accessibility Permission Needed"), Theme::systemFont(20, QFont::DemiBold),
                         NamedColor::AppTextPrimary, this);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title);
    QLabel* description = text(tr("Corvellan needs accessibility access to paste transcriptions "
                                  "automatically at your cursor position."),
                               Theme::systemFont(14), NamedColor::AppTextSecondary, this);
    description->setAlignment(Qt::AlignCenter);
    description->setContentsMargins(20, 0, 20, 0);
    header->addWidget(description);
    column->addLayout(header);

    auto* card = new StepsCard(this);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 20, 24, 20);
    cardColumn->setSpacing(16);
    cardColumn->addWidget(text(tr("To enable accessibility:"), Theme::systemFont(14, QFont::DemiBold),
                               NamedColor::AppTextPrimary, card));
    // Incremented before use, so the badges start at 1 and follow the order and length of steps().
    int number = 0;
    for (const QString& shown : steps())
        cardColumn->addWidget(step(++number, shown, card));
    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(32, 0, 32, 0);
    cardRow->addWidget(card);
    column->addLayout(cardRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(32, 0, 32, 0);
    buttons->setSpacing(12);
    auto* skip = new StyledButton(tr("Skip for Now"), StyledButton::Kind::secondary, this);
    QList<StyledButton*> shown{skip};
    // Without a settings page of the desktop to open there is no button that would open nothing.
    if (onOpenSystemSettings) {
        auto* open = new StyledButton(tr("Open System Settings"), StyledButton::Kind::primary, this);
        open->setIcon(Icons::icon(QStringLiteral("gear"), Qt::white));
        // The callback is moved away here, so the test for an empty one must come first.
        connect(open, &QAbstractButton::clicked, this, std::move(onOpenSystemSettings));
        shown << open;
    }
    for (StyledButton* button : shown) {
        button->setAccessibleName(button->text());
        // Expanding buttons share the row's width, and a lone skip button fills it.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    connect(skip, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    column->addLayout(buttons);
}

QStringList AccessibilityHelperView::steps() {
    // Pasting here needs an X11 session: that is what grants the permission.
    return {tr("Log out of your desktop session"), tr("Choose an X11 (Xorg) session at the login screen"),
            tr("Log in to that session"), tr("Return to Corvellan and try again")};
}

// QDialog would turn Escape into reject() and Enter into a click on the default button. Accepting
// the event ends it here, so Escape does not count as skipping.
void AccessibilityHelperView::keyPressEvent(QKeyEvent* event) {
    // No default and no cancel key: only the two buttons act.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The base reject() is not called, so the sheet stays visible and QDialog then ignores the close
// event. Calling close() or reject() on the sheet from the callback would only lead back here;
// hide() or done() does take it down.
void AccessibilityHelperView::reject() {
    // The window's close button counts as skipping; the presenter closes the sheet.
    if (onDismiss_)
        onDismiss_();
}

void AccessibilityHelperView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::translucentCard, Theme::schemeOf(this));
}
