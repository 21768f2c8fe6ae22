/*
 * Builds the dialog frame of the tasks screen, a question before deletions built on it, and a
 * cover that turns an area into one click target. A TaskCard lays out its header itself and leaves
 * two empty layouts, body() and buttons(), for the caller to fill, as confirm does. Its result
 * follows QDialog: the close button rejects, and the caller's own buttons decide the rest.
 */
#include "tasks/views/TaskCards.h"

#include "tags/views/TagSheet.h"
#include "ui/SchemeFollow.h"
#include "ui/SheetKeys.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

TaskCard::TaskCard(const QString& symbol, const QString& title, QSize size, QWidget* parent)
    : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setAccessibleName(title);
    setFixedSize(size);
    // The scheme is taken from the parent and set on the card, so paintEvent, which asks the card
    // itself, draws in the same scheme as the symbols made here.
    const ColorScheme scheme = Theme::schemeOf(parent);
    Theme::setScheme(this, scheme);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // confirm passes no symbol, and its heading then starts at the left edge.
    if (!symbol.isEmpty()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(TagSheetParts::symbol(symbol, 22, Theme::color(NamedColor::AppAccentText, scheme)));
        header->addWidget(icon);
    }
    auto* heading = new QLabel(title, this);
    heading->setFont(Theme::systemFont(18, QFont::DemiBold));
    Theme::followTextColor(heading, NamedColor::AppTextPrimary);
    header->addWidget(heading);
    header->addStretch(1);
    auto* close = TagSheetParts::symbolButton(
        "xmark.circle.fill", 18, Theme::color(NamedColor::AppTextSecondary, scheme), tr("Close"), this);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    close_ = close;
    header->addWidget(close);
    outer->addLayout(header);
    body_ = new QVBoxLayout;
    body_->setSpacing(8);
    // The body takes the spare height, which keeps the button row at the bottom of the fixed-size
    // card.
    outer->addLayout(body_, 1);
    buttons_ = new QHBoxLayout;
    outer->addLayout(buttons_);
}

void TaskCard::setCloseEnabled(bool enabled) {
    close_->setEnabled(enabled);
}

void TaskCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::translucentCard, Theme::schemeOf(this),
                            12);
}

namespace {

// Paints nothing, so the content below stays visible. It acts on the release of any mouse button,
// and an empty function makes it only absorb the click.
class ClickLayer : public QWidget {
public:
    ClickLayer(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

namespace TaskCards {

// Takes content over as a child of the returned area, so the caller must put the area into its
// layout, not content. StackAll keeps both widgets visible, and making the layer current raises it
// above content; without that, content could receive the clicks.
QWidget* clickThrough(QWidget* content, std::function<void()> onClick, QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* stack = new QStackedLayout(area);
    stack->setStackingMode(QStackedLayout::StackAll);
    content->setParent(area);
    stack->addWidget(content);
    auto* layer = new ClickLayer(std::move(onClick), area);
    stack->addWidget(layer);
    stack->setCurrentWidget(layer);
    return area;
}

// Blocks in the dialog's own event loop until it is answered, so other events are handled
// meanwhile. The card lives on the stack and deletes its labels and buttons when the function
// returns. Closing by any way other than accept gives false.
bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& confirmLabel) {
    TaskCard card(QString(), title, QSize(300, 200), parent);
    auto* text = new QLabel(message, &card);
    text->setWordWrap(true);
    text->setFont(Theme::systemFont(14));
    Theme::followTextColor(text, NamedColor::AppTextSecondary);
    card.body()->addWidget(text);
    auto* cancel = new StyledButton(QObject::tr("Cancel"), StyledButton::Kind::secondary, &card);
    cancel->setAccessibleName(QObject::tr("Cancel"));
    auto* confirmButton = new StyledButton(confirmLabel, StyledButton::Kind::danger, &card);
    confirmButton->setAccessibleName(confirmLabel);
    card.buttons()->addWidget(cancel);
    card.buttons()->addStretch(1);
    card.buttons()->addWidget(confirmButton);
    QObject::connect(cancel, &StyledButton::clicked, &card, &QDialog::reject);
    QObject::connect(confirmButton, &StyledButton::clicked, &card, &QDialog::accept);
    // Return presses the focused button, the confirming one (the default) at first; Escape cancels
    // (QDialog's own).
    confirmButton->setFocus();
    SheetKeys::install(&card, [&card] { card.accept(); });
    return card.exec() == QDialog::Accepted;
}

} // namespace TaskCards
