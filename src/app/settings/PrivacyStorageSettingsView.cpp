/*
 * Builds the Privacy & Storage page and the small card that shows the state of one permission. The
 * constructor creates the sections and connects each to its service, then calls showKeySync(),
 * showUsage() and showAutoDelete() for the first fill. Those three read their source afresh on
 * each call and also run when it signals a change, so the services hold the state and the widgets
 * mirror it. Permissions are polled instead: when the page is shown, and again some time after the
 * accessibility helper has sent the user to the desktop's settings. Moving keys and deleting
 * recordings first ask in a modal box.
 */
#include "app/settings/PrivacyStorageSettingsView.h"

#include "app/LaunchAtLoginService.h"
#include "app/settings/SettingsWidgets.h"
#include "capture/PermissionService.h"
#include "core/ByteCount.h"
#include "onboarding/AccessibilityHelperView.h"
#include "platform/DesktopSettings.h"
#include "platform/Icons.h"
#include "platform/UserDefaults.h"
#include "settings/StorageUsageCache.h"
#include "settings/UsageStatsSetting.h"
#include "storage/RecordingsCleanup.h"
#include "ui/SchemeFollow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Puts a heading above content and takes content over: it becomes a child of the returned box and
// is destroyed with it. The box has no margins, so the distance between sections comes from the
// page layout.
QWidget* section(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(SettingsWidgets::label(title, Theme::systemFont(16, QFont::DemiBold),
                                             NamedColor::AppTextPrimary, box));
    content->setParent(box);
    column->addWidget(content);
    return box;
}

} // namespace

// Builds the parts that both states share. What depends on the permission or on the colour scheme
// is left to applyLook().
PermissionStatusCard::PermissionStatusCard(const QString& icon, const QString& title,
                                           const QString& description, QWidget* parent)
    : QWidget(parent), icon_(icon) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    symbol_ = new QLabel(this);
    // A fixed width lines up the titles of cards whose icons differ in width.
    symbol_->setFixedWidth(32);
    symbol_->setAlignment(Qt::AlignCenter);
    row->addWidget(symbol_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(SettingsWidgets::label(title, Theme::systemFont(14, QFont::Medium),
                                            NamedColor::AppTextPrimary, this));
    texts->addWidget(
        SettingsWidgets::label(description, Theme::systemFont(12), NamedColor::AppTextSecondary, this));
    row->addLayout(texts, 1);
    statusSymbol_ = new QLabel(this);
    row->addWidget(statusSymbol_);
    status_ = new QLabel(this);
    status_->setFont(Theme::systemFont(12, QFont::Medium));
    row->addWidget(status_);
    enable_ = SettingsWidgets::filledButton(tr("Enable"), NamedColor::AppAccentColor, 6, this);
    row->addWidget(enable_);
    // The card only passes the click on as its own signal; the page decides what opening the
    // settings means for each permission.
    connect(enable_, &QPushButton::clicked, this, &PermissionStatusCard::openSettings);
    // Pixmaps and palette entries hold finished colours, so applyLook() has to run again to take
    // up those of another scheme.
    Theme::follow(this, [this] { applyLook(); });
}

// A repeated answer changes nothing and returns early, which keeps polling cheap. granted_ must be
// set before applyLook(), which reads it.
void PermissionStatusCard::setGranted(bool granted) {
    if (granted == granted_)
        return;
    granted_ = granted;
    applyLook();
}

// Derives the whole look from granted_ and the scheme, so it can run at any time. Granted gives
// accent colours, a check mark and no button; otherwise the status turns to the warning colour,
// the icon to the secondary text colour, and the Enable button appears.
void PermissionStatusCard::applyLook() {
    const bool granted = granted_;
    const ColorScheme scheme = Theme::schemeOf(this);
    const QColor accent = Theme::color(NamedColor::AppAccentText, scheme);
    const QColor statusColor = granted ? accent : Theme::color(NamedColor::AppWarningText, scheme);
    symbol_->setPixmap(Icons::pixmap(icon_, QSize(20, 20),
                                     granted ? accent : Theme::color(NamedColor::AppTextSecondary, scheme)));
    statusSymbol_->setPixmap(Icons::pixmap(granted ? QStringLiteral("checkmark.circle.fill")
                                                   : QStringLiteral("exclamationmark.triangle.fill"),
                                           QSize(14, 14), statusColor));
    status_->setText(granted ? tr("Granted") : tr("Required"));
    // The accessible name is set explicitly, so it has to follow each change of the text.
    status_->setAccessibleName(status_->text());
    // Starts from the label's present palette and changes only WindowText, the role a QLabel draws
    // its text with.
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, statusColor);
    status_->setPalette(palette);
    enable_->setVisible(!granted);
}

// A plain QWidget subclass draws no card of its own, so the rounded background is filled here. Its
// colour is looked up at each paint, so a repaint is enough to pick up a new scheme.
void PermissionStatusCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, Theme::color(NamedColor::AppGroupBackground, this));
}

// keySyncSetting_ is built from services_, not from the parameter, which has been moved from by
// then. This relies on services_ being declared before it in the class, since members are
// initialised in declaration order. The setting is a child of the page and is deleted with it.
PrivacyStorageSettingsView::PrivacyStorageSettingsView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)),
      keySyncSetting_(new KeySyncSetting(services_.defaults, services_.migrateVault, this)) {
    QVBoxLayout* page = SettingsWidgets::scrollPage(
        this, 24, QMargins(24, 10, 24, 24), QStringLiteral("lock.shield"), tr("Privacy & Storage"),
        tr("Manage app permissions, data storage, and how your credentials are stored."));
    QWidget* body = page->parentWidget();

    // System access.
    {
        auto* cards = new QWidget(body);
        auto* column = new QVBoxLayout(cards);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        microphone_ = new PermissionStatusCard(QStringLiteral("mic.fill"), tr("Microphone"),
                                               tr("Required for recording audio"), cards);
        accessibility_ = new PermissionStatusCard(QStringLiteral("command"), tr("Accessibility"),
                                                  tr("Needed to paste transcriptions automatically"), cards);
        column->addWidget(microphone_);
        column->addWidget(accessibility_);
        // Both cards emit the same signal, so each is connected to its own slot.
        connect(microphone_, &PermissionStatusCard::openSettings, this,
                &PrivacyStorageSettingsView::openMicrophoneSettings);
        connect(accessibility_, &PermissionStatusCard::openSettings, this,
                &PrivacyStorageSettingsView::openAccessibilityHelper);
        page->addWidget(section(tr("System Access"), cards, body));
    }

    // Launch behaviour.
    {
        auto* card = new SettingsCard(NamedColor::AppGroupBackground, 12, body);
        card->content()->setContentsMargins(16, 16, 16, 16);
        launch_ = new SettingsToggle(tr("Launch at Login"),
                                     tr("Automatically start Corvellan when you log in"), card);
        card->content()->addWidget(launch_);
        // The switch is set before toggled is connected, so showing the current state cannot call
        // enable() or disable().
        launch_->setOn(services_.launchAtLogin.isEnabled());
        connect(launch_, &SettingsToggle::toggled, this, [this](bool on) {
            if (on)
                services_.launchAtLogin.enable();
            else
                services_.launchAtLogin.disable();
        });
        // A failure reports the unchanged state, and the switch springs back.
        connect(&services_.launchAtLogin, &LaunchAtLoginService::isEnabledChanged, launch_,
                &SettingsToggle::setOn);
        page->addWidget(section(tr("Launch Behavior"), card, body));
    }

    // Credential storage.
    {
        auto* card = new SettingsCard(NamedColor::AppGroupBackground, 12, body);
        card->content()->setContentsMargins(16, 16, 16, 16);
        card->content()->setSpacing(12);
        keySync_ = new SettingsToggle(tr("Use the Sync Keyring Item for API Keys"), QString(), card);
        card->content()->addWidget(keySync_);
        syncNote_ = SettingsWidgets::label({}, Theme::systemFont(11), NamedColor::AppTextSecondary, card);
        syncNote_->setContentsMargins(28, 0, 0, 0);
        card->content()->addWidget(syncNote_);
        // The switch only passes the request on. Its final position comes back through changed and
        // showKeySync().
        connect(keySync_, &SettingsToggle::toggled, keySyncSetting_, &KeySyncSetting::toggle);
        connect(keySyncSetting_, &KeySyncSetting::changed, this, &PrivacyStorageSettingsView::showKeySync);
        // The slot blocks in a message box. Queued delivery lets the code that emitted the signal
        // return first, instead of being held up inside the box's own event loop.
        connect(keySyncSetting_, &KeySyncSetting::confirmationRequested, this,
                &PrivacyStorageSettingsView::confirmStopSyncing, Qt::QueuedConnection);
        page->addWidget(section(tr("Credential Storage"), card, body));
    }

    // Storage.
    {
        auto* card = new SettingsCard(NamedColor::AppGroupBackground, 12, body);
        card->content()->setContentsMargins(16, 16, 16, 16);
        card->content()->setSpacing(12);
        auto* usage = new SettingsCard(NamedColor::AppFormBackground, 8, card);
        auto* usageRow = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        left->setSpacing(4);
        left->addWidget(SettingsWidgets::label(tr("Total Storage Used"), Fonts::shared().bodyMediumFont,
                                               NamedColor::AppTextPrimary, usage));
        total_ = SettingsWidgets::label(QStringLiteral("…"), Fonts::shared().title2Font,
                                        NamedColor::AppAccentText, usage);
        left->addWidget(total_);
        usageRow->addLayout(left);
        usageRow->addStretch();
        auto* right = new QVBoxLayout;
        right->setSpacing(4);
        recordingsCount_ =
            SettingsWidgets::label({}, Fonts::shared().captionFont, NamedColor::AppTextSecondary, usage);
        modelsCount_ =
            SettingsWidgets::label({}, Fonts::shared().captionFont, NamedColor::AppTextSecondary, usage);
        recordingsCount_->setAlignment(Qt::AlignRight);
        modelsCount_->setAlignment(Qt::AlignRight);
        right->addWidget(recordingsCount_);
        right->addWidget(modelsCount_);
        usageRow->addLayout(right);
        usage->content()->addLayout(usageRow);
        card->content()->addWidget(usage);

        autoDelete_ = new SettingsToggle(
            tr("Auto-delete old recordings"),
            tr("Automatically remove audio recordings older than the selected period"), card);
        card->content()->addWidget(autoDelete_);
        // Only the stored value is written here. The retention row follows through valueChanged
        // and showAutoDelete(), so a change made elsewhere has the same effect.
        connect(autoDelete_, &SettingsToggle::toggled, this,
                [this](bool on) { services_.defaults.setValue(key(RecordingsCleanup::autoDeleteKey), on); });

        retentionRow_ = new QWidget(card);
        auto* retentionLine = new QHBoxLayout(retentionRow_);
        retentionLine->setContentsMargins(12, 0, 12, 0);
        retentionLine->addWidget(SettingsWidgets::label(tr("Keep recordings for"),
                                                        Fonts::shared().bodyMediumFont,
                                                        NamedColor::AppTextPrimary, retentionRow_));
        retentionLine->addStretch();
        retention_ = new QComboBox(retentionRow_);
        retention_->setAccessibleName(tr("Keep recordings for"));
        retention_->setFixedWidth(120);
        // The number of days is kept as item data, so writing and searching do not depend on the
        // translated text.
        for (int days : {7, 14, 30, 90})
            retention_->addItem(tr("%1 days").arg(days), days);
        retentionLine->addWidget(retention_);
        card->content()->addWidget(retentionRow_);
        // Runs for a choice by the user only. Picking the second entry, for example, stores 14.
        connect(retention_, &QComboBox::activated, this, [this](int index) {
            services_.defaults.setValue(key(RecordingsCleanup::retentionDaysKey),
                                        retention_->itemData(index).toInt());
        });

        deleteAll_ = SettingsWidgets::filledButton(tr("Delete All Recordings"),
                                                   Palette::shared().dangerRedDeep, 12, card);
        connect(deleteAll_, &QPushButton::clicked, this, &PrivacyStorageSettingsView::confirmDeleteAll);
        card->content()->addWidget(deleteAll_);
        sparedNote_ = SettingsWidgets::label(
            tr("A file is being transcribed: its working files were kept. Everything else was deleted."),
            Fonts::shared().captionFont, NamedColor::AppTextSecondary, card);
        sparedNote_->setVisible(false);
        card->content()->addWidget(sparedNote_);
        page->addWidget(section(tr("Storage"), card, body));

        connect(&services_.storage, &StorageUsageCache::usageChanged, this,
                &PrivacyStorageSettingsView::showUsage);
        // At the start of a deletion the button is disabled and a note from an earlier run is
        // hidden. At the end the button comes back, and the note appears only if working files
        // were spared, so the storage object must know that by the time it signals the end.
        connect(&services_.storage, &StorageUsageCache::deletingChanged, this, [this](bool deleting) {
            deleteAll_->setEnabled(!deleting);
            sparedNote_->setVisible(!deleting && services_.storage.sparedWorkInProgress());
        });
        // Both keys feed the same pair of controls, so either one redraws them together.
        connect(&services_.defaults, &UserDefaults::valueChanged, this, [this](const QString& changed) {
            if (changed == QLatin1String(RecordingsCleanup::autoDeleteKey) ||
                changed == QLatin1String(RecordingsCleanup::retentionDaysKey))
                showAutoDelete();
        });
    }

    // Data and privacy.
    {
        auto* card = new SettingsCard(NamedColor::AppGroupBackground, 12, body);
        card->content()->setContentsMargins(16, 16, 16, 16);
        stats_ =
            new SettingsToggle(tr("Send Anonymous Stats"),
                               tr("Help improve Corvellan by sending anonymous usage statistics (word count, "
                                  "time saved). This data is "
                                  "completely anonymous and contains no audio or transcripted text. It helps "
                                  "us understand which "
                                  "models are most effective and how much time the app is saving our users."),
                               card);
        card->content()->addWidget(stats_);
        // As with the launch switch, the state is set before connecting, so building the page does
        // not call setEnabled(). After that the two connections keep switch and setting in step in
        // both directions.
        stats_->setOn(services_.stats.isEnabled());
        connect(stats_, &SettingsToggle::toggled, &services_.stats, &UsageStatsSetting::setEnabled);
        connect(&services_.stats, &UsageStatsSetting::enabledChanged, stats_, &SettingsToggle::setOn);
        page->addWidget(section(tr("Data & Privacy"), card, body));
    }
    page->addStretch();

    // These calls come last because they use widgets from several sections, which must all exist
    // by now. The permission cards are left to showEvent().
    showKeySync();
    showUsage();
    showAutoDelete();
}

// Runs each time the page is shown, so sizes and permissions that changed in the meantime are read
// again. The permission checks wait for the next turn of the event loop, so they do not hold up
// the show event itself.
void PrivacyStorageSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    services_.storage.refresh();
    // The cards show "Required" until the first answers are in.
    QTimer::singleShot(0, this, &PrivacyStorageSettingsView::refreshPermissions);
}

// Asks for both permissions anew and hands the answers to the cards, which redraw only on a
// change.
void PrivacyStorageSettingsView::refreshPermissions() {
    microphone_->setGranted(services_.permissions.refreshMicrophonePermission());
    accessibility_->setGranted(services_.permissions.refreshAccessibilityPermission());
}

// The argument true asks for the microphone settings; the accessibility path passes false. If the
// callback is unset or reports that it opened nothing, the user gets written guidance instead.
void PrivacyStorageSettingsView::openMicrophoneSettings() {
    if (services_.openDesktopSettings && services_.openDesktopSettings(true))
        return;
    QMessageBox::information(this, tr("Microphone"),
                             PermissionService::guidance(PermissionService::Kind::microphone));
}

void PrivacyStorageSettingsView::openAccessibilityHelper() {
    // The sheet closes only through its callbacks, which need the sheet they close.
    auto sheet = std::make_shared<QPointer<AccessibilityHelperView>>();
    // Stays empty if the desktop has no accessibility pane, and the helper is then given an empty
    // function.
    std::function<void()> openSettings;
    if (DesktopSettings::has(DesktopSettings::Pane::accessibility))
        openSettings = [this, sheet] {
            // The result is kept while the sheet is closed, so the guidance box, if needed,
            // appears over the page and not over the sheet.
            const bool opened = services_.openDesktopSettings && services_.openDesktopSettings(false);
            // The holder's QPointer turns null once the sheet is destroyed, so a late callback
            // does not reach a deleted dialog.
            if (*sheet)
                (*sheet)->done(QDialog::Accepted);
            if (!opened)
                QMessageBox::information(this, tr("Accessibility"),
                                         PermissionService::guidance(PermissionService::Kind::accessibility));
            // The permission is granted outside this program, so it is read again after a delay,
            // whether or not the settings opened. The guidance box blocks, so in that case the
            // delay starts once it is closed. With this page as context, the timer does nothing if
            // the page has gone.
            QTimer::singleShot(refreshAfterSettingsMs, this, &PrivacyStorageSettingsView::refreshPermissions);
        };
    // The callbacks are needed to construct the helper, before its address is known. They
    // therefore share a holder that is filled right after construction and before open(). It holds
    // a QPointer and so does not own the sheet.
    auto* helper = new AccessibilityHelperView(
        std::move(openSettings),
        [sheet] {
            if (*sheet)
                (*sheet)->done(QDialog::Rejected);
        },
        this);
    *sheet = helper;
    // Finishing the sheet through done() also deletes it, so no other code here has to free it.
    helper->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, which is why the sheet lives on the heap and answers through
    // callbacks.
    helper->open();
}

// Shows the position the setting reports, not the one the user clicked, so a switch that was
// refused or still awaits an answer shows the real state.
void PrivacyStorageSettingsView::showKeySync() {
    const bool on = keySyncSetting_->switchPosition();
    keySync_->setOn(on);
    // While keys are being moved the switch is disabled, so a second change cannot be asked for
    // half way.
    keySync_->setEnabled(!keySyncSetting_->isMoving());
    const QString description =
        on ? tr("Your provider API keys are kept in your desktop's keyring, which does not sync them: they "
                "stay on this computer.")
           : tr("API keys are stored only on this computer, in your desktop's keyring.");
    keySync_->setDescription(description);
    // The note takes up room only while there is an error. Without one its text and accessible
    // name are emptied too, so an old message does not linger.
    const auto error = keySyncSetting_->error();
    syncNote_->setVisible(error.has_value());
    syncNote_->setText(error.value_or(QString()));
    syncNote_->setAccessibleName(syncNote_->text());
}

void PrivacyStorageSettingsView::confirmStopSyncing() {
    // The request arrives through the event queue, so the question may have been settled before
    // this runs.
    if (!keySyncSetting_->isConfirming())
        return;
    QPointer<PrivacyStorageSettingsView> self(this);
    QMessageBox box(
        QMessageBox::Warning, tr("Move API keys?"),
        tr("Your API keys will move to the keyring entry kept for this computer only.\n\nDesktop keyrings "
           "do not sync either entry, so the keys stay on this computer in both cases."),
        QMessageBox::NoButton, this);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    // The button is kept for comparison with clickedButton(). Cancel or Escape therefore counts as
    // a no.
    QPushButton* stop = box.addButton(tr("Move Keys"), QMessageBox::DestructiveRole);
    box.exec();
    if (self)
        answerStopSyncing(box.clickedButton() == stop);
}

// Passes on either answer. A no has to be reported as well, because the setting is waiting for a
// reply and would otherwise stay in its confirming state.
void PrivacyStorageSettingsView::answerStopSyncing(bool stop) {
    if (stop)
        keySyncSetting_->stopSyncing();
    else
        keySyncSetting_->cancel();
}

// The recordings pointer is optional: null skips the count, and the return value is the formatted
// total size either way.
QString PrivacyStorageSettingsView::usageText(const StorageUsage& usage, int* recordings) {
    if (recordings)
        *recordings = usage.recordingsCount;
    return byteCountText(usage.totalSize);
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 Recordings" and 1 gives "1
// Recording". The two arg() calls fill the number first and the word second.
QString PrivacyStorageSettingsView::countText(int count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// Until the cache has a result, the total shows an ellipsis and both counts read 0. The accessible
// names are renewed along with the texts.
void PrivacyStorageSettingsView::showUsage() {
    const auto usage = services_.storage.usage();
    const QString total = usage ? usageText(*usage) : QStringLiteral("…");
    total_->setText(total);
    total_->setAccessibleName(total);
    const QString recordings =
        countText(usage ? usage->recordingsCount : 0, tr("Recording"), tr("Recordings"));
    const QString models = countText(usage ? usage->modelsCount : 0, tr("Model"), tr("Models"));
    recordingsCount_->setText(recordings);
    recordingsCount_->setAccessibleName(recordings);
    modelsCount_->setText(models);
    modelsCount_->setAccessibleName(models);
}

// The chosen period is set even while its row is hidden, so it is right as soon as the row
// appears.
void PrivacyStorageSettingsView::showAutoDelete() {
    const bool on = RecordingsCleanup::isOn(services_.defaults);
    autoDelete_->setOn(on);
    retentionRow_->setVisible(on);
    // Silences the picker while the stored period is put in, until the function returns.
    const QSignalBlocker quiet(retention_);
    // A stored period outside the four choices marks none.
    retention_->setCurrentIndex(retention_->findData(RecordingsCleanup::retentionDays(services_.defaults)));
}

// Blocks until the user answers. The delete button alone leads on; Cancel or Escape leaves the
// recordings alone.
void PrivacyStorageSettingsView::confirmDeleteAll() {
    QMessageBox box(QMessageBox::Warning, tr("Delete All Audio?"),
                    tr("This will remove all audio files to free up space. Transcriptions will be kept."),
                    QMessageBox::NoButton, this);
    QPushButton* remove = box.addButton(tr("Delete Audio Files"), QMessageBox::DestructiveRole);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == remove)
        deleteAllRecordings();
}

// Passes the request to the storage object. The button, the note and the totals are not touched
// here; they follow through deletingChanged and usageChanged.
void PrivacyStorageSettingsView::deleteAllRecordings() {
    services_.storage.deleteAllRecordings();
}
