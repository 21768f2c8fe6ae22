/*
 * Builds a two-column screen: a fixed-width column with the switch and the list of modes, and
 * beside it a stack that holds the editor, a notice or a blank page. User actions go to the view
 * model, and its signals lead back to rebuildList, which ends in showSelection. The switch takes
 * another path: it is drawn from the stored setting together with the last provider answer, which
 * checkProvider fetches asynchronously. Showing and hiding the widget start and stop the view
 * model's periodic context refresh.
 */
#include "modes/ModesView.h"

#include "core/WhenReady.h"
#include "modes/ModeNavigationButton.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModesViewModel.h"
#include "platform/Icons.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/EmptyState.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

const QStringList& ModesView::languageModelProviders() {
    static const QStringList providers = {"openai", "openrouter", "custom", "groq"};
    return providers;
}

// The scan ends at the first verified provider. The defaults are captured by reference, so they
// must outlive the returned future.
QFuture<bool> ModesView::hasVerifiedLanguageModelProvider(KeychainManager& keychain, UserDefaults& defaults) {
    return keychain.run([&defaults](KeychainManager& vault) {
        for (const QString& provider : languageModelProviders()) {
            if (ProviderVerification::isProviderVerified(provider, vault, defaults))
                return true;
        }
        return false;
    });
}

// Called twice by the constructor, because a widget has one parent and both the list and the
// right-hand stack need a notice.
QWidget* ModesView::makeEmptyState(QWidget* parent) {
    return new EmptyState(QStringLiteral("bolt.horizontal"), 40, QStringLiteral("No modes added yet"),
                          QStringLiteral("Click '+ Create' to create a new mode"), parent);
}

// viewModel_ is bound through the member services_, since the parameter has already been moved
// from. This relies on services_ being declared before viewModel_ in the class.
ModesView::ModesView(Services services, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), viewModel_(services_.editor.viewModel) {
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* left = new QWidget(this);
    left->setFixedWidth(280);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(16, 16, 16, 16);
    leftColumn->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    // An empty std::function tests false; back_ then stays null, and so does what backButton()
    // returns.
    if (onBack) {
        back_ = new QPushButton(QString(), left);
        Theme::followIcon(back_, QStringLiteral("arrow.left.circle.fill"), NamedColor::AppAccentText);
        back_->setAccessibleName(QStringLiteral("Back"));
        back_->setFlat(true);
        connect(back_, &QPushButton::clicked, this, std::move(onBack));
        titleRow->addWidget(back_);
    } else {
        auto* symbol = new QLabel(left);
        Theme::followSymbol(symbol, QStringLiteral("text.line.3.summary"), {18, 18},
                            NamedColor::AppAccentText);
        titleRow->addWidget(symbol);
    }
    auto* title = new QLabel(QStringLiteral("Styles"), left);
    title->setFont(Fonts::shared().title3BoldFont);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    create_ = new QPushButton(QStringLiteral("Create"), left);
    Theme::follow(create_, [create = create_] {
        const QColor accent = Theme::color(NamedColor::AppAccentColor, create);
        QColor tint = accent;
        tint.setAlphaF(0.12f);
        const QColor ink = Theme::color(NamedColor::AppAccentText, create);
        create->setIcon(Icons::icon(QStringLiteral("plus"), ink));
        // The tint needs the HexArgb form: the plain name() writes #RRGGBB and would lose the 12 %
        // opacity.
        create->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 8px; "
                                             "padding: 4px 10px; }")
                                  .arg(ink.name(), tint.name(QColor::HexArgb)));
    });
    create_->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(create_);
    leftColumn->addLayout(titleRow);

    auto* subtitle =
        new QLabel(QStringLiteral("Auto-format speech with custom AI style prompts for specific apps, or "
                                  "override manually via the menu bar icon."),
                   left);
    subtitle->setWordWrap(true);
    Theme::followTextColor(subtitle, NamedColor::AppTextSecondary);
    leftColumn->addWidget(subtitle);

    switch_ = new AccentSwitchToggle(QStringLiteral("Activate Styles"), left);
    switch_->switchButton()->setAccessibleName(QStringLiteral("Activate Styles"));
    leftColumn->addWidget(switch_);

    auto* scroll = new QScrollArea(left);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* listHost = new QWidget(scroll);
    listLayout_ = new QVBoxLayout(listHost);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(4);
    // With no modes at all the list itself says so.
    listEmpty_ = makeEmptyState(listHost);
    // The notice and the stretch stay behind the rows. rebuildList inserts row i at layout
    // position i, so with 3 rows the notice is item 3 and the stretch item 4.
    listLayout_->addWidget(listEmpty_, 1);
    listLayout_->addStretch(1);
    scroll->setWidget(listHost);
    // The list stands on the page, not on a grey box of its own (setWidget turned the fill on).
    listHost->setAutoFillBackground(false);
    leftColumn->addWidget(scroll, 1);
    columns->addWidget(left);

    right_ = new QStackedWidget(this);
    editor_ = new ModeDetailView(services_.editor, right_);
    empty_ = makeEmptyState(right_);
    // Shown when there are no modes, where the list already carries the notice; empty_ is for a
    // list that has modes but no valid selection.
    blank_ = new QWidget(right_);
    right_->addWidget(editor_);
    right_->addWidget(empty_);
    right_->addWidget(blank_);
    columns->addWidget(right_, 1);

    // The toast belongs to no layout, so that it can float over both columns; placeToast positions
    // it by hand.
    toast_ = new QLabel(this);
    toast_->setAlignment(Qt::AlignCenter);
    toast_->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(30,30,32,230); color: white; border-radius: 10px; "
                       "padding: 8px 16px; }"));
    toast_->hide();

    confirm_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete Mode?"),
                               QStringLiteral("Delete Mode?"), QMessageBox::NoButton, this);
    confirm_->setInformativeText(
        QStringLiteral("Are you sure you want to delete this mode? This cannot be undone."));
    QPushButton* deleteButton = confirm_->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    confirm_->addButton(QMessageBox::Cancel);
    confirm_->setWindowModality(Qt::WindowModal);
    // finished arrives for Delete, Cancel and Escape alike, so the clicked button decides. The
    // flag is lowered in each case: if it stayed true, the next setShowDeleteAlert(true) would see
    // no change, emit nothing, and the box would not open again.
    connect(confirm_, &QMessageBox::finished, this, [this, deleteButton] {
        if (confirm_->clickedButton() == deleteButton)
            viewModel_.deleteMode();
        viewModel_.setShowDeleteAlert(false);
    });

    connect(create_, &QPushButton::clicked, &viewModel_, &ModesViewModel::createMode);
    // Any change of the switch that the screen did not make itself is the user's, also one made through
    // the accessibility bus, which toggles without a click.
    connect(switch_->switchButton(), &QAbstractButton::toggled, this, [this](bool on) {
        if (!updatingSwitch_)
            switchClicked(on);
    });
    connect(editor_, &ModeDetailView::deleteRequested, this, [this] { viewModel_.setShowDeleteAlert(true); });
    connect(&viewModel_, &ModesViewModel::showDeleteAlertChanged, this, [this](bool show) {
        if (show && !confirm_->isVisible())
            confirm_->open();
    });
    // One action can rebuild more than once. A deletion first publishes the shorter list while the
    // old id is still selected, which briefly leaves no valid selection, and then the new
    // selection, which brings the editor back.
    connect(&viewModel_, &ModeCatalog::modesChanged, this, &ModesView::rebuildList);
    connect(&viewModel_, &ModesViewModel::selectedModeIDChanged, this, &ModesView::rebuildList);
    connect(&viewModel_, &ModesViewModel::contextChanged, this, &ModesView::rebuildList);
    connect(&viewModel_, &ModesViewModel::toastChanged, this, [this] {
        // The text is set before placeToast because the label's size, and so its position, depends
        // on it.
        toast_->setText(viewModel_.toastMessage());
        toast_->setVisible(viewModel_.isShowingToast());
        placeToast();
        toast_->raise();
    });
    rebuildList();
    // No provider answer exists yet, so this draws the switch off whatever the stored setting
    // says; the first showEvent starts the check that can turn it on.
    refreshSwitch();
}

bool ModesView::isEditorShown() const {
    return right_->currentWidget() == editor_;
}

// Rows correspond to modes by position, not by id. With 5 rows and 3 modes the last two rows go,
// and the first three take the state of whatever mode now stands at their index.
void ModesView::rebuildList() {
    const QList<Mode> modes = viewModel_.modes();
    const std::optional<QUuid> selected = viewModel_.selectedModeID();
    const std::optional<Mode>& matched = viewModel_.matchedMode();
    // Rows are kept and updated in place, so a click never deletes the row that takes it.
    while (rows_.size() > modes.size()) {
        ModeNavigationButton* row = rows_.takeLast();
        listLayout_->removeWidget(row);
        // deleteLater acts only once control is back in the event loop, so the row is hidden now
        // to vanish at once.
        row->hide();
        row->deleteLater();
    }
    for (qsizetype i = 0; i < modes.size(); ++i) {
        const Mode& mode = modes.at(i);
        const bool isSelected = selected && *selected == mode.id;
        const bool isMatched = matched && matched->id == mode.id;
        if (i < rows_.size()) {
            rows_.at(i)->setState(mode, isSelected, isMatched);
            continue;
        }
        auto* row = new ModeNavigationButton(mode, isSelected, isMatched, listLayout_->parentWidget());
        // The row is asked for its mode at the time of the click. setState may have given it
        // another mode since this connection was made, and a captured id would then select the
        // wrong one.
        connect(row, &QAbstractButton::clicked, this,
                [this, row] { viewModel_.setSelectedModeID(row->mode().id); });
        listLayout_->insertWidget(int(i), row);
        rows_.append(row);
    }
    showSelection();
}

void ModesView::showSelection() {
    const std::optional<Mode> mode = viewModel_.selectedMode();
    const bool none = viewModel_.modes().isEmpty();
    listEmpty_->setVisible(none);
    if (!mode) {
        right_->setCurrentWidget(none ? blank_ : empty_);
        return;
    }
    // Rebuilds also follow context changes, so the editor is given a mode only when the id
    // differs. New contents under the same id are not passed on here.
    if (editor_->modeId() != mode->id)
        editor_->setModeId(mode->id);
    right_->setCurrentWidget(editor_);
}

// Needs both the stored setting and a positive answer; no answer yet counts as no. The switch can
// therefore be drawn off while the setting stays true, and it comes back on when a later check
// succeeds.
void ModesView::refreshSwitch() {
    const bool on =
        verified_.value_or(false) &&
        services_.defaults.boolValue(QLatin1String(ModeProcessingService::stylesEnabledKey), false);
    // Drawing the switch can emit toggled. Without the guard, drawing it off for want of a
    // provider would reach switchClicked as the user's choice and overwrite the stored setting
    // with false.
    const QScopedValueRollback updating(updatingSwitch_, true);
    switch_->setOn(on);
}

// The answer is stored before the callback runs, because the callbacks call refreshSwitch, which
// reads it. providerChecked comes last, when the switch is already redrawn. Calls are not merged:
// a showing and a switch-on close together run two checks, and verified_ keeps the answer that
// arrives last.
void ModesView::checkProvider(std::function<void(bool)> then) {
    whenReady(this, hasVerifiedLanguageModelProvider(services_.keychain, services_.defaults),
              [this, then = std::move(then)](bool verified) {
                  verified_ = verified;
                  then(verified);
                  Q_EMIT providerChecked(verified);
              });
}

// Switching off takes effect at once and needs no provider. Switching on writes the setting only
// after a positive answer; a negative one leaves it untouched and emits apiKeyRequired.
void ModesView::switchClicked(bool on) {
    if (!on) {
        services_.defaults.setValue(QLatin1String(ModeProcessingService::stylesEnabledKey), false);
        refreshSwitch();
        return;
    }
    // Drawn off until the keyring has answered.
    refreshSwitch();
    checkProvider([this](bool verified) {
        if (verified)
            services_.defaults.setValue(QLatin1String(ModeProcessingService::stylesEnabledKey), true);
        else
            Q_EMIT apiKeyRequired();
        // Must follow the write above, since the switch is drawn from the stored setting.
        refreshSwitch();
    });
}

// Once the base destructor runs, the hideEvent override of this class is no longer reached, so the
// refresh is stopped here. A repeated false does nothing. The view model must outlive this view.
ModesView::~ModesView() {
    viewModel_.setScreenShown(false);
}

void ModesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewModel_.setScreenShown(true);
    // Asked anew at each showing, so a key added or removed in the meantime is noticed.
    checkProvider([this](bool) { refreshSwitch(); });
}

void ModesView::hideEvent(QHideEvent* event) {
    viewModel_.setScreenShown(false);
    QWidget::hideEvent(event);
}

void ModesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToast();
}

// adjustSize comes first because both coordinates use the toast's size. In a 900 x 600 view a 200
// x 40 toast lands at x = (900 - 200) / 2 = 350 and y = 600 - 40 - 24 = 536.
void ModesView::placeToast() {
    toast_->adjustSize();
    toast_->move((width() - toast_->width()) / 2, height() - toast_->height() - 24);
}
