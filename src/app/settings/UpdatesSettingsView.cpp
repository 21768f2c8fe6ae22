/*
 * Shows the program's version, checks for updates, displays the outcome and offers the switch for
 * automatic checks. The page runs on status_: startUpdateCheck enters checking, finishCheck moves
 * on to failed, available or upToDate, and showStatus redraws the widgets from that state. A page
 * whose updater is not configured becomes packageManaged in the constructor and stays so. Showing
 * the page starts a check, whose answer arrives by signal with a number that must match
 * currentCheck_. Code that changes status_ once the page is built has to call showStatus
 * afterwards.
 */
#include "app/settings/UpdatesSettingsView.h"

#include "app/UpdateManager.h"
#include "app/settings/SettingsWidgets.h"
#include "platform/Icons.h"
#include "platform/Workspace.h"
#include "ui/SchemeFollow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

namespace {

// A range from 0 to 0 makes Qt draw a moving busy bar, as the length of a check is not known.
QProgressBar* busyIndicator(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(60, 8);
    return bar;
}

// Widens the card's own margin of 12 to 20 for this page.
SettingsCard* card(QWidget* parent) {
    auto* card = new SettingsCard(NamedColor::AppGroupBackground, 8, parent);
    card->content()->setContentsMargins(20, 20, 20, 20);
    return card;
}

} // namespace

// The value is fixed when the program is compiled, and the macro must expand to a string literal.
// "Unknown" covers a build that defines it as empty.
QString UpdatesSettingsView::version() {
    const QString value = QStringLiteral(CORVELLAN_VERSION);
    return value.isEmpty() ? QStringLiteral("Unknown") : value;
}

QString UpdatesSettingsView::buildNumber() {
    const QString value = QStringLiteral(CORVELLAN_BUILD_NUMBER);
    return value.isEmpty() ? QStringLiteral("Unknown") : value;
}

// Tests the macro itself because buildNumber() never returns an empty string. Version 1.2 with
// build 34 reads "Version 1.2 (34)"; without a build number it reads "Version 1.2", not "Version
// 1.2 (Unknown)".
QString UpdatesSettingsView::versionText() {
    if (QStringLiteral(CORVELLAN_BUILD_NUMBER).isEmpty())
        return tr("Version %1").arg(version());
    return tr("Version %1 (%2)").arg(version(), buildNumber());
}

UpdatesSettingsView::UpdatesSettingsView(Services services, QWidget* parent)
    : QWidget(parent), services_(services) {
    QVBoxLayout* page = SettingsWidgets::scrollPage(
        this, 24, QMargins(16, 6, 16, 16), QStringLiteral("arrow.triangle.2.circlepath"), tr("Check Updates"),
        tr("Keep Corvellan up to date with the latest features and improvements."));
    // The cards need the scrolled body as their parent, not this widget, or they would not move
    // with the column.
    QWidget* body = page->parentWidget();

    {
        SettingsCard* app = card(body);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* icon = new QLabel(app);
        icon->setPixmap(Icons::applicationIcon().pixmap(64, 64));
        icon->setFixedSize(64, 64);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(SettingsWidgets::label(QStringLiteral("Corvellan"),
                                                Theme::systemFont(18, QFont::DemiBold),
                                                NamedColor::AppTextPrimary, app));
        texts->addWidget(
            SettingsWidgets::label(versionText(), Theme::systemFont(14), NamedColor::AppTextSecondary, app));
        texts->addWidget(SettingsWidgets::label(tr("© The Corvellan developers. All rights reserved."),
                                                Theme::systemFont(12), NamedColor::AppTextSecondary, app));
        row->addLayout(texts, 1);
        app->content()->addLayout(row);
        page->addWidget(app);
    }

    {
        SettingsCard* status = card(body);
        auto* title = new QHBoxLayout;
        title->addWidget(SettingsWidgets::label(tr("Update Status"), Theme::systemFont(16, QFont::DemiBold),
                                                NamedColor::AppTextPrimary, status));
        title->addStretch();
        titleProgress_ = busyIndicator(status);
        title->addWidget(titleProgress_);
        status->content()->addLayout(title);
        status->content()->addWidget(Theme::divider(status));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // Left without an image here; showStatus picks the symbol, and hides the label in states
        // that have none.
        statusSymbol_ = new QLabel(status);
        row->addWidget(statusSymbol_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Both labels start empty, and so do their accessible names. showStatus must set text and
        // name together.
        statusTitle_ = SettingsWidgets::label({}, Theme::systemFont(14, QFont::Medium),
                                              NamedColor::AppTextPrimary, status);
        statusDetail_ =
            SettingsWidgets::label({}, Theme::systemFont(12), NamedColor::AppTextSecondary, status);
        texts->addWidget(statusTitle_);
        texts->addWidget(statusDetail_);
        row->addLayout(texts, 1);
        status->content()->addLayout(row);
        // The install and check buttons both exist from the start, and showStatus decides which of
        // them can be seen.
        install_ =
            SettingsWidgets::filledButton(tr("Install Update"), NamedColor::AppAccentColor, 12, status);
        connect(install_, &QPushButton::clicked, this, &UpdatesSettingsView::installUpdate);
        status->content()->addWidget(install_);
        check_ = new QPushButton(tr("Check for Updates"), status);
        check_->setAccessibleName(check_->text());
        check_->setFont(Theme::systemFont(14, QFont::Medium));
        check_->setCursor(Qt::PointingHandCursor);
        connect(check_, &QPushButton::clicked, this, &UpdatesSettingsView::startUpdateCheck);
        status->content()->addWidget(check_);
        page->addWidget(status);
    }

    {
        SettingsCard* preferences = card(body);
        preferences->content()->addWidget(SettingsWidgets::label(tr("Update Preferences"),
                                                                 Theme::systemFont(16, QFont::DemiBold),
                                                                 NamedColor::AppTextPrimary, preferences));
        preferences->content()->addWidget(Theme::divider(preferences));
        automatic_ =
            new SettingsToggle(tr("Automatically check for updates"),
                               tr("Corvellan checks for a new version once at each start"), preferences);
        preferences->content()->addWidget(automatic_);
        // Only a flip by the user arrives here, so the setOn in showEvent does not write the
        // setting back.
        connect(automatic_, &SettingsToggle::toggled, this,
                [this](bool on) { services_.updates.setAutomaticallyChecksForUpdates(on); });
        page->addWidget(preferences);
        // Kept so that showStatus can hide the whole card when updates come from a package
        // manager.
        preferences_ = preferences;
    }
    page->addStretch();
    // Settled before the callback below is registered, since showStatus reads the state to choose
    // what to hide.
    if (!services_.updates.updater().isConfigured())
        status_ = Status::packageManaged;

    connect(&services_.updates, &UpdateManager::pageCheckFinished, this, &UpdatesSettingsView::finishCheck);
    // The symbol, the title's palette and the button's style sheet hold finished colours, so a
    // change of scheme needs the whole status drawn again.
    Theme::follow(this, [this] { showStatus(); });
}

// The switch is read again at each showing, so a change made elsewhere appears. The check starts
// whatever the switch says, because the switch governs the check at program start; if one is still
// running, startUpdateCheck leaves it alone.
void UpdatesSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    automatic_->setOn(services_.updates.automaticallyChecksForUpdates());
    startUpdateCheck();
}

void UpdatesSettingsView::startUpdateCheck() {
    // Without a feed there is nothing to ask.
    if (status_ == Status::checking || status_ == Status::packageManaged)
        return;
    // The state changes before the request goes out, so a second click meets the guard above. The
    // old error and update are cleared so that neither can be shown with the new outcome.
    status_ = Status::checking;
    error_.reset();
    update_.reset();
    showStatus();
    // The number is known only once the call returns, so finishCheck can match an answer only if
    // it is delivered after this line.
    currentCheck_ = services_.updates.checkForUpdatesFromPage();
}

void UpdatesSettingsView::finishCheck(const Updater::Result& result, int check) {
    // Only the answer to this page's latest check counts.
    if (check != currentCheck_ || status_ != Status::checking)
        return;
    // Noted for a failed check as well, though statusDetail shows the time only in the upToDate
    // state.
    lastCheckDate_ = QDateTime::currentDateTime();
    // The result has two layers. No outer value means the check failed and carries an error; an
    // outer value that is itself empty means there is nothing newer; a filled one holds the
    // update, hence the double dereference.
    if (!result) {
        status_ = Status::failed;
        error_ = result.error().description();
    } else if (*result) {
        status_ = Status::available;
        update_ = **result;
    } else {
        status_ = Status::upToDate;
    }
    showStatus();
}

// Opens the update's link through the workspace and leaves the state as it is. The test covers a
// call without an update, though the button is visible only in the available state, where
// finishCheck has set one.
void UpdatesSettingsView::installUpdate() {
    if (update_)
        services_.workspace.openUrl(update_->link);
}

QString UpdatesSettingsView::statusTitle() const {
    switch (status_) {
    case Status::checking:
        return tr("Checking for updates...");
    case Status::failed:
        return tr("Unable to check for updates");
    case Status::available:
        return tr("Update Available!");
    case Status::packageManaged:
        return tr("Updates come through your package manager");
    // Leaves the switch for the return below it, which gives the function a result on every path.
    // Having no default lets the compiler point out a state added later.
    case Status::upToDate:
        break;
    }
    return tr("You're up to date!");
}

// An empty result means there is no second line, and showStatus then hides the label so that it
// takes no room.
QString UpdatesSettingsView::statusDetail() const {
    switch (status_) {
    case Status::checking:
        return {};
    case Status::failed:
        return error_.value_or(QString());
    case Status::available:
        // An update with version 2.1 gives "Version 2.1 is ready to install".
        return tr("Version %1 is ready to install").arg(update_ ? update_->version : QString());
    case Status::packageManaged:
        return tr("Install new versions of Corvellan with your system's package manager.");
    case Status::upToDate:
        break;
    }
    // Until a first answer has come there is no time to show, so the line stays empty.
    if (!lastCheckDate_)
        return {};
    return tr("Last checked: %1").arg(QLocale().toString(*lastCheckDate_, QLocale::ShortFormat));
}

// Derives everything it touches from status_ and the current scheme, so it can be repeated at any
// time once the constructor has made the widgets.
void UpdatesSettingsView::showStatus() {
    const bool checking = status_ == Status::checking;
    titleProgress_->setVisible(checking);
    const ColorScheme scheme = Theme::schemeOf(this);
    const QColor green = Theme::color(NamedColor::AppSuccessText, scheme);
    const QColor orange = Theme::color(NamedColor::AppWarningText, scheme);
    QString symbol;
    // Green serves both the available and the upToDate symbol; only a failure replaces it.
    QColor color = green;
    switch (status_) {
    case Status::checking:
    case Status::packageManaged:
        break;
    case Status::failed:
        symbol = QStringLiteral("exclamationmark.triangle.fill");
        color = orange;
        break;
    case Status::available:
        symbol = QStringLiteral("arrow.down.circle.fill");
        break;
    case Status::upToDate:
        symbol = QStringLiteral("checkmark.circle.fill");
        break;
    }
    // A state without a symbol hides the label and leaves the previous image in it, which the next
    // state with a symbol overwrites before it is seen.
    statusSymbol_->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        statusSymbol_->setPixmap(Icons::pixmap(symbol, QSize(24, 24), color));
    statusTitle_->setText(statusTitle());
    statusTitle_->setAccessibleName(statusTitle());
    // Changes only the text role of the existing palette: green for an available update, the
    // primary text colour otherwise. The other colours stay as they were.
    QPalette palette = statusTitle_->palette();
    palette.setColor(QPalette::WindowText,
                     status_ == Status::available ? green : Theme::color(NamedColor::AppTextPrimary, scheme));
    statusTitle_->setPalette(palette);
    statusDetail_->setText(statusDetail());
    statusDetail_->setAccessibleName(statusDetail());
    statusDetail_->setVisible(!statusDetail().isEmpty());
    install_->setVisible(status_ == Status::available);
    // With a package manager in charge, both the button and the preferences go, since
    // startUpdateCheck would refuse to run anyway.
    check_->setVisible(status_ != Status::packageManaged);
    preferences_->setVisible(status_ != Status::packageManaged);
    // Disabled during a check, in step with the guard in startUpdateCheck.
    check_->setEnabled(!checking);
    check_->setText(checking ? tr("Checking...") : tr("Check for Updates"));
    // An accent outline drawn by the page itself: the style's own bevel leaves dark and light marks at the
    // button's corners on the card.
    const QColor accent = Theme::color(NamedColor::AppAccentText, scheme);
    check_->setIcon(checking ? QIcon() : Icons::icon(QStringLiteral("arrow.clockwise"), accent));
    // Each %1 takes the accent and each %2 the secondary colour, in a single pass. The secondary
    // colour is written as #aarrggbb to keep its transparency, which the plain name() would drop.
    check_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1.5px solid %1;"
                       " border-radius: 8px; padding: 10px; }"
                       " QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(accent.name(), Theme::color(NamedColor::AppTextSecondary, scheme).name(QColor::HexArgb)));
    // Comes after the text is set, so the spoken name also changes between "Checking..." and
    // "Check for Updates".
    check_->setAccessibleName(check_->text());
}
