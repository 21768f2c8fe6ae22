/*
 * Builds the card of one model and keeps it in step with its selection, availability, API key,
 * download and language settings. The state setters store a flag and call refreshBottom(), which
 * derives the button, metrics and progress panel again from all the flags, so these may change in
 * any order. Download, selection and deletion leave the card as signals, while cancelling and
 * opening the provider's settings happen here. Key checks and stored languages are fetched
 * asynchronously and come back through whenReady(). Showing the card starts those lookups and,
 * during a download, the progress timer; hiding it stops the timer.
 */
#include "models/views/UnifiedModelCard.h"

#include "core/StoredValue.h"
#include "core/WhenReady.h"
#include "models/ModelCatalogueStore.h"
#include "models/RecognitionDevice.h"
#include "models/views/ModelCardRows.h"
#include "models/views/ModelDownloads.h"
#include "models/views/ModelViewWidgets.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "providers/ProviderVerification.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/EasedValue.h"
#include "ui/SchemeFollow.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace ModelCardPresentation;

UnifiedModelCard::UnifiedModelCard(const UnifiedModel& model, const ModelCardServices& services,
                                   QWidget* parent)
    : QFrame(parent), model_(model), services_(services) {
    // With a single thread the language jobs of this card run one after another, so a load queued
    // before a save also reads before it.
    languageWorker_.setMaxThreadCount(1);
    setAccessibleName(model.name);
    setMinimumWidth(280);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(buildTitleRow());
    column->addSpacing(8);
    column->addWidget(buildDescriptionRow());
    column->addSpacing(16);
    metricsBox_ = new QWidget(this);
    metricsLayout_ = new QVBoxLayout(metricsBox_);
    metricsLayout_->setContentsMargins(0, 0, 0, 0);
    metricsLayout_->setSpacing(10);
    column->addWidget(metricsBox_);
    column->addSpacing(16);
    // Without the panel languagePanel_, languagePicker_ and translateSwitch_ are not created,
    // which is why applyLanguageToControls() tests its controls for null.
    if (hasLanguagePanel(model_)) {
        column->addWidget(buildLanguagePanel());
        column->addSpacing(12);
    }
    bottom_ = new QStackedWidget(this);
    // The same height as the action button, so swapping the button for the progress panel does not
    // resize the card.
    bottom_->setFixedHeight(38);
    actionButton_ = new ModelActionButton(bottom_);
    connect(actionButton_, &QAbstractButton::clicked, this, &UnifiedModelCard::runAction);
    // The order of these two calls matters: refreshBottom() picks the pages by index, 0 for the
    // button and 1 for the progress panel.
    bottom_->addWidget(actionButton_);
    bottom_->addWidget(buildProgressPanel());
    column->addWidget(bottom_);
    column->addStretch(1);

    // A defaults change may be a provider's key being verified or removed.
    connect(&services_.defaults, &UserDefaults::valueChanged, this, [this] { refreshAPIKeyStatus(); });
    // Comes last because it runs the first full refreshBottom(), which needs the controls built
    // above.
    refreshAvailability();
}

// The worker pool waits for its running jobs when it is destroyed, so the catalogue store they
// refer to has to outlive the card.
UnifiedModelCard::~UnifiedModelCard() = default;

QString UnifiedModelCard::idText() const {
    return StoredValue::uuidText(model_.id);
}

QWidget* UnifiedModelCard::buildTitleRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    nameLabel_ = cardLabel(model_.name, 16, QFont::DemiBold, row);
    layout->addWidget(nameLabel_, 0, Qt::AlignTop);
    badge_ = new BadgeView(row);
    layout->addWidget(badge_, 0, Qt::AlignTop);
    layout->addStretch(1);
    stars_ = new RatingStars(row);
    stars_->setRating(model_.performance.rating);
    layout->addWidget(stars_, 0, Qt::AlignTop);
    layout->addSpacing(4);
    deleteButton_ = new SymbolButton(SymbolButton::Drawn::trash, QStringLiteral("Delete model"), row);
    connect(deleteButton_, &QAbstractButton::clicked, this, &UnifiedModelCard::deleteRequested);
    layout->addWidget(deleteButton_, 0, Qt::AlignTop);
    layout->addSpacing(7);
    return row;
}

QWidget* UnifiedModelCard::buildDescriptionRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    descriptionLabel_ = cardLabel(model_.description, 12, QFont::Normal, row);
    descriptionLabel_->setWordWrap(true);
    layout->addWidget(descriptionLabel_, 1);
    summaryLabel_ = cardLabel(languagesSummary(model_), 12, QFont::Normal, row);
    layout->addWidget(summaryLabel_);
    layout->addSpacing(8);
    return row;
}

QWidget* UnifiedModelCard::buildLanguagePanel() {
    languagePanel_ = new LanguagePanelFrame(this);
    auto* layout = new QHBoxLayout(languagePanel_);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(16);
    if (model_.capabilities.supportsTranslation) {
        auto* group = new QHBoxLayout;
        group->setSpacing(8);
        auto* label = cardLabel(QStringLiteral("Translate to EN"), 12, QFont::Normal, languagePanel_);
        group->addWidget(label);
        translateSwitch_ = new AccentSwitch(languagePanel_);
        translateSwitch_->setAccessibleName(QStringLiteral("Translate to EN")); // the switch draws no text
        connect(translateSwitch_, &QAbstractButton::toggled, this, &UnifiedModelCard::setTranslateToEnglish);
        group->addWidget(translateSwitch_);
        layout->addLayout(group);
    }
    layout->addStretch(1);
    if (model_.capabilities.supportsMultilingual || model_.capabilities.supportsAutoDetect) {
        auto* group = new QHBoxLayout;
        group->setSpacing(8);
        group->addWidget(cardLabel(QStringLiteral("Language"), 12, QFont::Normal, languagePanel_));
        languagePicker_ = new MenuPicker(languagePanel_);
        languagePicker_->setMinimumWidth(90);
        languagePicker_->setMaximumWidth(130);
        for (const LanguageOption& option : languageOptions(model_))
            languagePicker_->addOption(option.title, option.value);
        connect(languagePicker_, &MenuPicker::chosen, this, &UnifiedModelCard::setInputLanguage);
        group->addWidget(languagePicker_);
        layout->addLayout(group);
    }
    // Runs after the options were added, since the picker looks up the title to show among its
    // entries.
    applyLanguageToControls();
    return languagePanel_;
}

QWidget* UnifiedModelCard::buildProgressPanel() {
    auto* panel = new QWidget(bottom_);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    statusLabel_ = cardLabel(QStringLiteral("Downloading..."), 13, QFont::Medium, panel);
    line->addWidget(statusLabel_);
    line->addStretch(1);
    percentLabel_ = cardLabel(percentText(0), 13, QFont::Medium, panel);
    line->addWidget(percentLabel_);
    line->addSpacing(8);
    cancelButton_ = new SymbolButton(SymbolButton::Drawn::cancel, QStringLiteral("Cancel download"), panel);
    connect(cancelButton_, &QAbstractButton::clicked, this, &UnifiedModelCard::cancelDownload);
    line->addWidget(cancelButton_);
    column->addLayout(line);
    progressBar_ = new ProgressTrack(8, panel);
    progressBar_->animateWith(services_.clock, barAnimationMs);
    column->addWidget(progressBar_);
    // The percentage has an eased value of its own beside the bar's. It is created after
    // percentLabel_, which its callback writes to, and refreshBottom() takes its existence as the
    // sign that the progress panel is complete.
    shownPercent_ = std::make_unique<EasedValue>(services_.clock, progressAnimationMs, [this](double shown) {
        percentLabel_->setText(percentText(shown));
    });
    return panel;
}

void UnifiedModelCard::setSelected(bool selected) {
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    refreshBottom();
    // The border is painted by the card itself in a colour that depends on the selection, so
    // refreshing the child widgets is not enough.
    update();
}

void UnifiedModelCard::setDownloading(bool downloading) {
    if (isDownloading_ == downloading)
        return;
    // Set before the timer and the bottom row are touched, because refreshBottom() chooses the
    // visible page by this flag.
    isDownloading_ = downloading;
    if (downloading)
        startProgressTimer();
    else
        stopProgressTimer();
    refreshBottom();
}

void UnifiedModelCard::refreshAvailability() {
    isAvailable_ = model_.isAvailable(services_.sources);
    refreshBottom();
}

bool UnifiedModelCard::isProgressTimerRunning() const {
    return progressTimer_ && progressTimer_->isActive();
}

QList<UnifiedModelCard::ModelMetric> UnifiedModelCard::metrics() const {
    return ModelCardPresentation::metrics(model_, hasAPIKey_, RecognitionDevice::name());
}

ModelCardPresentation::Action UnifiedModelCard::action() const {
    return ModelCardPresentation::action(model_, isSelected_, hasAPIKey_, isAvailable_);
}

void UnifiedModelCard::rebuildMetrics() {
    const QList<ModelMetric> list = metrics();
    // Refreshes are frequent and the metrics seldom differ, so equal rows stay in place instead of
    // being rebuilt. The count test lets the first build through.
    if (list == shownMetrics_ && metricsLayout_->count() > 0)
        return;
    shownMetrics_ = list;
    // takeAt() hands over the layout item but not its widget, so both are disposed of separately.
    // The widget is hidden at once because deleteLater() acts only when control returns to the
    // event loop, and until then the old row would show among the new ones.
    while (QLayoutItem* item = metricsLayout_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater(); // its status button may be the one being clicked
        delete item;
    }
    for (const ModelMetric& metric : list) {
        auto* row = new MetricRow(metric, metricsBox_);
        // Rows without a status button return null and get no connection.
        if (QAbstractButton* status = row->statusButton())
            connect(status, &QAbstractButton::clicked, this, &UnifiedModelCard::showProviderSettings);
        metricsLayout_->addWidget(row);
    }
}

void UnifiedModelCard::refreshColors() {
    const QColor secondary = Theme::color(NamedColor::AppTextSecondary, this);
    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
    setTextColor(nameLabel_, Theme::color(NamedColor::AppTextPrimary, this));
    setTextColor(descriptionLabel_, secondary);
    setTextColor(summaryLabel_, Theme::color(NamedColor::AppAccentText, this));
    setTextColor(statusLabel_, secondary);
    setTextColor(percentLabel_, Theme::color(NamedColor::AppTextPrimary, this));
    cancelButton_->setColor(secondary);
    deleteButton_->setColor(withOpacity(accent, 0.95));
    progressBar_->setColors(withOpacity(secondary, 0.2), withOpacity(accent, 0.8), accent);
    // A model without a variant has no badge, so the view is hidden instead of showing an empty
    // tint.
    const auto chosen = variantBadge(model_);
    badge_->setVisible(chosen.has_value());
    if (chosen)
        badge_->setBadge(chosen->text,
                         Theme::schemeOf(this) == ColorScheme::dark ? chosen->dark : chosen->light);
}

void UnifiedModelCard::refreshBottom() {
    // Does nothing until both the button and the progress panel exist, so a call during
    // construction cannot reach a null control.
    if (!actionButton_ || !shownPercent_)
        return;
    refreshColors();
    rebuildMetrics();
    deleteButton_->setVisible(showsDeleteButton(model_, isSelected_, isAvailable_));
    const Action current = action();
    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
    // An empty QColor as the third value is invalid, which the button takes as no outline; of the
    // four looks just the download one has an outline.
    ModelActionButton::Look look;
    switch (current) {
    case Action::addAPIKey:
        look = {Qt::white, withOpacity(accent, isSelected_ ? 0.6 : 0.8), QColor()};
        break;
    case Action::download:
        look = {Theme::color(NamedColor::AppAccentText, this), withOpacity(accent, 0.01),
                withOpacity(accent, 0.8)};
        break;
    case Action::selected:
        look = {Qt::white, withOpacity(accent, 0.6), QColor()};
        break;
    case Action::select:
        look = {Qt::white, withOpacity(accent, 0.8), QColor()};
        break;
    }
    actionButton_->setText(actionTitle(current));
    actionButton_->setLook(look);
    // The model in use has nothing left to do, so its button shows the state but takes no clicks.
    actionButton_->setEnabled(current != Action::selected);

    // Installing has no percentage and offers no cancel button, so both are hidden and the bar is
    // drawn full: with downloadProgress_ at 0.4 it still gets 1.0.
    const bool installing = isProcessing_;
    statusLabel_->setText(installing ? QStringLiteral("Installing...") : QStringLiteral("Downloading..."));
    percentLabel_->setVisible(!installing);
    cancelButton_->setVisible(!installing);
    shownPercent_->setTarget(shownProgress(downloadProgress_));
    progressBar_->setFraction(installing ? 1.0 : downloadProgress_);
    bottom_->setCurrentIndex(isDownloading_ ? 1 : 0);
}

void UnifiedModelCard::runAction() {
    // Works out the action at the time of the click from the current flags, instead of remembering
    // what the button last showed.
    switch (action()) {
    case Action::addAPIKey:
        showProviderSettings();
        break;
    case Action::download:
        Q_EMIT downloadRequested();
        break;
    case Action::select:
        Q_EMIT selectRequested();
        break;
    case Action::selected:
        break;
    }
}

void UnifiedModelCard::showProviderSettings() {
    // Models without a cloud connection have no provider page to open.
    if (!model_.cloudConnection)
        return;
    // The provider first: the settings window switches pages as soon as the tab is written.
    services_.defaults.setValue(QLatin1String(pendingProviderSelectionKey),
                                model_.cloudConnection->providerId);
    services_.defaults.setValue(QLatin1String(pendingSettingsTabKey), QStringLiteral("providers"));
}

void UnifiedModelCard::handleAppear() {
    refreshAPIKeyStatus();
    // hideEvent() stopped the timer, so a download that is still running needs a new one when the
    // card comes back.
    if (isDownloading_)
        startProgressTimer();
    loadLanguageSettings();
}

void UnifiedModelCard::refreshAPIKeyStatus() {
    if (!model_.cloudConnection)
        return;
    // A provider that needs no key counts as having one, so the card does not ask for it.
    if (!model_.cloudConnection->requiresAPIKey) {
        setHasAPIKey(true);
        return;
    }
    // The keyring is read on the vault's thread; the newest answer wins.
    const quint64 generation = ++keyCheckGeneration_;
    // If checks 1 and 2 are both under way and the answer to 1 arrives last, the counter already
    // stands at 2 and that answer is dropped.
    whenReady(this,
              ProviderVerification::checkProviderVerified(model_.cloudConnection->providerId,
                                                          services_.keychain, services_.defaults),
              [this, generation](bool verified) {
                  if (generation == keyCheckGeneration_)
                      setHasAPIKey(verified);
              });
}

void UnifiedModelCard::setHasAPIKey(bool hasKey) {
    // Any change of the defaults leads to a new check, so an unchanged answer must not cost a
    // refresh.
    if (hasAPIKey_ == hasKey)
        return;
    hasAPIKey_ = hasKey;
    refreshBottom();
}

void UnifiedModelCard::startProgressTimer() {
    if (model_.type != UnifiedModelType::local)
        return;
    // Stopping first means there is never more than one progress timer, and it also drops a finish
    // timer left from an earlier run.
    stopProgressTimer();
    progressTimer_ = services_.clock.makeTimer([this] { updateDownloadProgress(); }, true);
    progressTimer_->start(progressIntervalMs);
}

void UnifiedModelCard::stopProgressTimer() {
    // The timer may be the one whose tick led here: it goes once the tick is over.
    std::shared_ptr<ClockTimer> progress(std::move(progressTimer_));
    // Moving the pointers out leaves both members null at once, so isProgressTimerRunning() is
    // false from here on and a later run can set up new timers.
    std::shared_ptr<ClockTimer> finish(std::move(finishTimer_));
    if (!progress && !finish)
        return;
    for (ClockTimer* timer : {progress.get(), finish.get()}) {
        if (timer)
            timer->stop();
    }
    // The lambda has no work to do; its captures keep the timers alive until the event loop has
    // dealt with the queued call.
    QMetaObject::invokeMethod(
        this, [progress, finish] {}, Qt::QueuedConnection);
}

void UnifiedModelCard::updateDownloadProgress() {
    // This architecture reports one progress value that is not looked up by model id, and it has
    // no processing phase here.
    const bool qwen3 = model_.architecture == UnifiedModelArchitecture::qwenASR;
    const std::optional<double> progress =
        qwen3 ? services_.downloads.qwen3DownloadProgress() : services_.downloads.downloadProgress(idText());
    const bool processing = !qwen3 && services_.downloads.isProcessing(idText());
    // Updated before the progress is applied, because setDownloadProgress() reads isProcessing_ to
    // decide whether the bar is full.
    if (processing != isProcessing_) {
        isProcessing_ = processing;
        refreshBottom();
    }
    if (progress) {
        setDownloadProgress(*progress);
        // The full bar keeps being polled for a short while before the timer stops. The
        // finishTimer_ test starts that countdown once; otherwise each further tick at 1.0 would
        // begin it again.
        if (*progress >= 1.0 && !finishTimer_) {
            finishTimer_ = services_.clock.makeTimer([this] { stopProgressTimer(); });
            finishTimer_->start(finishedProgressStopMs);
        }
    } else if (!processing && downloadProgress_ > 0.0) {
        // Progress was seen before and is now gone, so the transfer is over. While
        // downloadProgress_ is still 0 the polling goes on, as the transfer may not have reported
        // anything yet.
        stopProgressTimer();
    }
}

void UnifiedModelCard::setDownloadProgress(double progress, bool animated) {
    // Only what changed is touched: most ticks of a steady transfer change nothing on screen.
    downloadProgress_ = progress;
    // The bar stays full while installing, whereas the percentage follows the real progress.
    const double bar = isProcessing_ ? 1.0 : progress;
    if (animated) {
        shownPercent_->setTarget(shownProgress(progress));
        progressBar_->setFraction(bar);
    } else {
        shownPercent_->jumpTo(shownProgress(progress));
        progressBar_->jumpTo(bar);
    }
}

void UnifiedModelCard::cancelDownload() {
    if (model_.type != UnifiedModelType::local)
        return;
    // isDownloading_ is left alone here, so the progress panel stays up until
    // setDownloading(false) is called.
    services_.downloads.cancelDownload(idText());
    setDownloadProgress(0.0, false); // a cancelled transfer empties its bar at once
    stopProgressTimer();
}

void UnifiedModelCard::setInputLanguage(const QString& code) {
    // Choosing the language already in use changes nothing and must not cause a write.
    if (inputLanguage_ == code)
        return;
    inputLanguage_ = code;
    applyLanguageToControls();
    // Until the stored settings have been read, changes are not written, so a starting value
    // cannot replace the user's saved choice.
    if (!isLoadingSettings_)
        storeLanguageSettings();
}

void UnifiedModelCard::setTranslateToEnglish(bool on) {
    if (translateToEnglish_ == on)
        return;
    translateToEnglish_ = on;
    // Brings the switch in line when the change came from code and not from the switch itself.
    applyLanguageToControls();
    if (!isLoadingSettings_)
        storeLanguageSettings();
}

void UnifiedModelCard::applyLanguageToControls() {
    // setChecked() emits toggled, which calls setTranslateToEnglish(); the flag stops that path
    // from starting a second pass inside the first.
    if (applyingLanguage_)
        return;
    applyingLanguage_ = true;
    if (languagePicker_)
        languagePicker_->setCurrentValue(inputLanguage_);
    if (translateSwitch_)
        translateSwitch_->setChecked(translateToEnglish_);
    applyingLanguage_ = false;
}

void UnifiedModelCard::loadLanguageSettings() {
    if (!hasLanguagePanel(model_)) {
        isLoadingSettings_ = false;
        return;
    }
    // The job runs on another thread, so it gets the store by reference and the id as a copy and
    // never touches the card.
    ModelCatalogueStore& store = services_.languages;
    const QString modelId = model_.modelId;
    whenReady(this,
              QtConcurrent::run(&languageWorker_,
                                [&store, modelId] { return store.getModelLanguageSettings(modelId); }),
              [this](const ModelCatalogueStore::Result<std::optional<LanguageSettings>>& stored) {
                  if (!stored) {
                      isLoadingSettings_ = false; // unreadable: keep what is shown, store later changes
                      return;
                  }
                  // There are two levels here: the outer result tells whether the read worked, the
                  // inner optional whether anything was stored for this model.
                  if (*stored) {
                      // The members are set directly, as the setters are meant for new choices and
                      // could write the loaded values back.
                      inputLanguage_ = (*stored)->language;
                      translateToEnglish_ = (*stored)->translateToEnglish;
                      applyLanguageToControls();
                      isLoadingSettings_ = false;
                      return;
                  }
                  // Nothing is stored yet, so English without translation becomes the choice and
                  // is saved, and the next load finds an entry.
                  inputLanguage_ = QStringLiteral("en");
                  translateToEnglish_ = false;
                  applyLanguageToControls();
                  isLoadingSettings_ = false;
                  storeLanguageSettings();
              });
}

void UnifiedModelCard::storeLanguageSettings() {
    if (!hasLanguagePanel(model_))
        return;
    // The job copies the id, language and switch state when it is queued, so a later choice cannot
    // alter a write that is still waiting.
    ModelCatalogueStore& store = services_.languages;
    // A failed write keeps the choice on screen; there is nobody to tell. One worker keeps the writes in
    // the order the user made the choices.
    static_cast<void>(
        QtConcurrent::run(&languageWorker_, [&store, modelId = model_.modelId, language = inputLanguage_,
                                             translate = translateToEnglish_] {
            static_cast<void>(store.saveModelLanguageSettings(modelId, language, translate));
        }));
}

void UnifiedModelCard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    handleAppear();
}

void UnifiedModelCard::hideEvent(QHideEvent* event) {
    // A hidden card has no progress to show, so polling ends here; handleAppear() takes it up
    // again if the download is still running.
    stopProgressTimer();
    QFrame::hideEvent(event);
}

void UnifiedModelCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The colours are copied into the child widgets, so a new palette must be applied to them
    // again. This does not loop, because refreshing sets palettes on the labels and not on the
    // card.
    if (event->type() == QEvent::PaletteChange && actionButton_)
        refreshBottom();
}

void UnifiedModelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
    QPainterPath shape;
    // The half-pixel inset places the 1 px border exactly on the outermost pixels, which keeps it
    // sharp on the straight edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // An alpha of 102 out of 255 is 40 %, so the background behind the card shows through.
    painter.fillPath(shape, dark ? QColor(0x1E, 0x1E, 0x20, 102) : QColor(0xF5, 0xF5, 0xF5, 102));
    painter.setPen(QPen(isSelected_ ? withOpacity(Theme::color(NamedColor::AppAccentColor, this), 0.6)
                                    : withOpacity(Qt::white, 0.08),
                        1));
    painter.drawPath(shape);
}
