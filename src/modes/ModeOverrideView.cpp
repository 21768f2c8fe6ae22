/*
 * Shows the name of the mode in force above a drop-down menu that changes the override. The view
 * stores no selection of its own: menu entries call the coordinator, whose signals lead back to
 * refresh(). The label is also renewed when the view is shown and when the colour scheme changes,
 * while the menu is filled again just before it opens.
 */
#include "modes/ModeOverrideView.h"

#include "modes/ModeSelectionCoordinator.h"
#include "platform/Icons.h"
#include "ui/FormText.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

ModeOverrideView::ModeOverrideView(ModeSelectionCoordinator& coordinator, QWidget* parent)
    : QWidget(parent), coordinator_(coordinator) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    const Fonts& fonts = Fonts::shared();
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Current Mode:"), this);
    caption->setFont(fonts.captionFont);
    Theme::followTextColor(caption, NamedColor::AppTextSecondary);
    current_ = new QLabel(this);
    // Mode names are shown letter for letter; by default a QLabel would render text that looks
    // like markup.
    current_->setTextFormat(Qt::PlainText);
    current_->setFont(fonts.captionMediumFont);
    row->addWidget(caption);
    row->addStretch(1);
    row->addWidget(current_);
    column->addLayout(row);

    button_ = new QToolButton(this);
    button_->setAutoRaise(true);
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setFont(fonts.captionFont);
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A style sheet fixes the text colour of the button: it is written anew for each scheme.
    Theme::follow(button_, [this] {
        const QColor text = Theme::primaryText(Theme::schemeOf(this));
        button_->setIcon(Icons::icon(QStringLiteral("square.2.layers.3d.top.filled"), text));
        // The inner template is filled completely before it goes into the outer one, so its %1 to
        // %4 never mix with the outer %1.
        button_->setStyleSheet(
            QStringLiteral("QToolButton { padding: 4px 0; color: %1; } "
                           "QToolButton::menu-indicator { subcontrol-position: right center; }")
                .arg(QStringLiteral("rgba(%1, %2, %3, %4)")
                         .arg(text.red())
                         .arg(text.green())
                         .arg(text.blue())
                         .arg(text.alpha())));
    });
    button_->setText(QStringLiteral("Select Mode Override"));
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // QToolButton::setMenu does not take ownership, so the button is made the menu's parent and
    // deletes it.
    menu_ = new QMenu(button_);
    button_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &ModeOverrideView::rebuildMenu);
    column->addWidget(button_);

    auto* note = new QLabel(QStringLiteral("Override mode selection for all transcriptions"), this);
    // One step below the caption size but never under 8: a caption of 11 gives 10, and one of 8
    // stays at 8.
    note->setFont(Theme::systemFont(qMax(fonts.captionFontSize - 1, 8)));
    note->setContentsMargins(0, 2, 0, 0);
    Theme::followTextColor(note, NamedColor::AppTextSecondary);
    column->addWidget(note);

    // Either signal can change the name shown: an override applies only while its mode is in the
    // available list, so a new list matters as much as a new choice.
    connect(&coordinator_, &ModeSelectionCoordinator::selectedModeOverrideChanged, this,
            &ModeOverrideView::refresh);
    connect(&coordinator_, &ModeSelectionCoordinator::availableModesChanged, this,
            &ModeOverrideView::refresh);
    Theme::follow(current_, [this] { refresh(); });
    // Filled once here too, so menu() has its entries before the first opening.
    rebuildMenu();
}

void ModeOverrideView::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void ModeOverrideView::refresh() {
    current_->setText(coordinator_.activeModeName());
    // The colour tells whether an override is set: a fixed blue in every scheme if so, otherwise
    // the scheme's secondary text colour.
    const QColor color = coordinator_.selectedModeOverride()
                             ? QColor(0x00, 0x7A, 0xFF)
                             : Theme::color(NamedColor::AppTextSecondary, this);
    FormText::setTextColor(current_, color);
}

void ModeOverrideView::rebuildMenu() {
    // QMenu::clear deletes the actions that addAction made, so no pointer to one may be kept
    // across a rebuild.
    menu_->clear();
    const std::optional<QUuid> selected = coordinator_.selectedModeOverride();
    // Switching off deletes the stored override first; a failed delete keeps it and tells nobody.
    QAction* off = menu_->addAction(QStringLiteral("Mode Off"), &coordinator_,
                                    &ModeSelectionCoordinator::clearModeOverride);
    off->setCheckable(true);
    off->setChecked(!selected);
    const QList<Mode> modes = coordinator_.availableModes();
    if (modes.isEmpty())
        return;
    menu_->addSeparator();
    for (const Mode& mode : modes) {
        // The mode is captured by value because the local list is gone by the time the entry is
        // clicked.
        QAction* item = menu_->addAction(FormText::literal(mode.name), this,
                                         [this, mode] { coordinator_.setModeOverride(mode); });
        item->setCheckable(true);
        // A click toggles the mark by itself, but the next rebuild sets it from the coordinator
        // again, so a choice that could not be saved does not stay checked.
        item->setChecked(selected && *selected == mode.id);
    }
}
