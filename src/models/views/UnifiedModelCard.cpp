#include "models/views/UnifiedModelCard.h"

#include "core/StoredValue.h"
#include "core/WhenReady.h"
#include "models/ModelCatalogueStore.h"
#include "models/RecognitionDevice.h"
#include "models/views/ModelDownloads.h"
#include "models/views/ModelViewWidgets.h"
#include "platform/Clock.h"
#include "platform/Icons.h"
#include "platform/UserDefaults.h"
#include "providers/ProviderVerification.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/EasedValue.h"
#include "ui/ElidedLabel.h"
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

namespace {

using namespace ModelCardPresentation;

QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::systemFont(pixelSize, weight));
    return label;
}

// The value of a status metric: a check and "Configured", or a grey dot and "Not Configured", which takes
// the user to the provider's settings.
class StatusButton : public QAbstractButton {
public:
    StatusButton(const QString& value, QWidget* parent) : QAbstractButton(parent) {
        setText(value);
        setEnabled(value == QLatin1String(notConfiguredText));
        setFont(Theme::systemFont(12, QFont::Medium));
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 20, 18}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool ready = text() == QLatin1String(configuredText) || text() == QLatin1String("Ready");
        // A fixed grey read about 2.6:1 on the light card; the secondary text tone reads in both schemes.
        const QColor color =
            Theme::color(ready ? NamedColor::AppAccentText : NamedColor::AppTextSecondary, this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        if (ready) {
            painter.drawEllipse(QRectF(0, 3, 12, 12));
            painter.setPen(QPen(palette().color(QPalette::Window), 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawPolyline(QPolygonF{{3, 9}, {5.5, 11.5}, {9.5, 6.5}});
        } else {
            painter.drawEllipse(QRectF(2, 5, 8, 8));
        }
        painter.setPen(color);
        painter.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// One metric: its label, then a bar and its value, or the value cell.
class MetricRow : public QWidget {
public:
    MetricRow(const ModelMetric& metric, QWidget* parent) : QWidget(parent), metric_(metric) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 0, 0);
        row->setSpacing(0);
        auto* label = makeLabel(metric.label, 13, QFont::Normal, this);
        label->setFixedWidth(110);
        Theme::followTextColor(label, NamedColor::AppTextSecondary);
        row->addWidget(label);
        if (metric.progressValue) {
            // 210 points wide where the column allows; narrower columns shrink the bar, not the card.
            bar_ = new ProgressTrack(3, this);
            bar_->setMinimumWidth(40);
            bar_->setMaximumWidth(210);
            bar_->setFraction(*metric.progressValue);
            Theme::follow(bar_, [bar = bar_] {
                const QColor accent = Theme::color(NamedColor::AppAccentColor, bar);
                bar->setColors(withOpacity(Theme::color(NamedColor::AppTextSecondary, bar), 0.15), accent,
                               accent);
            });
            row->addWidget(bar_);
            row->addSpacing(16);
            auto* value = makeLabel(metric.valueText, 12, QFont::Normal, this);
            value->setAccessibleName(metric.label + QStringLiteral(": ") + metric.valueText);
            value->setFixedWidth(50);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Theme::followTextColor(value, NamedColor::AppTextPrimary);
            row->addWidget(value);
        } else if (metric.isStatus) {
            status_ = new StatusButton(metric.valueText, this);
            row->addWidget(status_);
        } else {
            // A GPU's name can be longer than the column: it ends in "…", the whole name in its tool tip.
            auto* value = new ElidedLabel(metric.valueText, 1, this);
            value->setFont(Theme::systemFont(12, QFont::Normal));
            Theme::followTextColor(value, NamedColor::AppTextPrimary);
            row->addWidget(value, 1);
        }
        row->addStretch(1);
    }
    QAbstractButton* statusButton() const { return status_; }

protected:
    void paintEvent(QPaintEvent*) override {
        // The metric's symbol in the 16-point column.
        QPainter painter(this);
        const QPixmap symbol =
            Icons::pixmap(metric_.icon, QSize(12, 12), Theme::color(NamedColor::AppTextSecondary, this),
                          devicePixelRatioF());
        painter.drawPixmap(QPointF(2, (height() - 12) / 2.0), symbol);
    }

private:
    ModelMetric metric_;
    ProgressTrack* bar_ = nullptr;
    StatusButton* status_ = nullptr;
};

// The rounded panel around the language controls.
class LanguagePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, dark ? withOpacity(Qt::black, 0.08) : withOpacity(Qt::gray, 0.05));
        painter.setPen(QPen(dark ? withOpacity(Qt::white, 0.08) : withOpacity(Qt::gray, 0.1), 1));
        painter.drawPath(shape);
    }
};

} // namespace

UnifiedModelCard::UnifiedModelCard(const UnifiedModel& model, const ModelCardServices& services,
                                   QWidget* parent)
    : QFrame(parent), model_(model), services_(services) {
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
    if (hasLanguagePanel(model_)) {
        column->addWidget(buildLanguagePanel());
        column->addSpacing(12);
    }
    bottom_ = new QStackedWidget(this);
    bottom_->setFixedHeight(38);
    actionButton_ = new ModelActionButton(bottom_);
    connect(actionButton_, &QAbstractButton::clicked, this, &UnifiedModelCard::runAction);
    bottom_->addWidget(actionButton_);
    bottom_->addWidget(buildProgressPanel());
    column->addWidget(bottom_);
    column->addStretch(1);

    // A defaults change may be a provider's key being verified or removed.
    connect(&services_.defaults, &UserDefaults::valueChanged, this, [this] { refreshAPIKeyStatus(); });
    refreshAvailability();
}

UnifiedModelCard::~UnifiedModelCard() = default;

QString UnifiedModelCard::idText() const {
    return StoredValue::uuidText(model_.id);
}

QWidget* UnifiedModelCard::buildTitleRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    nameLabel_ = makeLabel(model_.name, 16, QFont::DemiBold, row);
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
    descriptionLabel_ = makeLabel(model_.description, 12, QFont::Normal, row);
    descriptionLabel_->setWordWrap(true);
    layout->addWidget(descriptionLabel_, 1);
    summaryLabel_ = makeLabel(languagesSummary(model_), 12, QFont::Normal, row);
    layout->addWidget(summaryLabel_);
    layout->addSpacing(8);
    return row;
}

QWidget* UnifiedModelCard::buildLanguagePanel() {
    languagePanel_ = new LanguagePanel(this);
    auto* layout = new QHBoxLayout(languagePanel_);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(16);
    if (model_.capabilities.supportsTranslation) {
        auto* group = new QHBoxLayout;
        group->setSpacing(8);
        auto* label = makeLabel(QStringLiteral("Translate to EN"), 12, QFont::Normal, languagePanel_);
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
        group->addWidget(makeLabel(QStringLiteral("Language"), 12, QFont::Normal, languagePanel_));
        languagePicker_ = new MenuPicker(languagePanel_);
        languagePicker_->setMinimumWidth(90);
        languagePicker_->setMaximumWidth(130);
        for (const LanguageOption& option : languageOptions(model_))
            languagePicker_->addOption(option.title, option.value);
        connect(languagePicker_, &MenuPicker::chosen, this, &UnifiedModelCard::setInputLanguage);
        group->addWidget(languagePicker_);
        layout->addLayout(group);
    }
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
    statusLabel_ = makeLabel(QStringLiteral("Downloading..."), 13, QFont::Medium, panel);
    line->addWidget(statusLabel_);
    line->addStretch(1);
    percentLabel_ = makeLabel(percentText(0), 13, QFont::Medium, panel);
    line->addWidget(percentLabel_);
    line->addSpacing(8);
    cancelButton_ = new SymbolButton(SymbolButton::Drawn::cancel, QStringLiteral("Cancel download"), panel);
    connect(cancelButton_, &QAbstractButton::clicked, this, &UnifiedModelCard::cancelDownload);
    line->addWidget(cancelButton_);
    column->addLayout(line);
    progressBar_ = new ProgressTrack(8, panel);
    progressBar_->animateWith(services_.clock, barAnimationMs);
    column->addWidget(progressBar_);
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
    update();
}

void UnifiedModelCard::setDownloading(bool downloading) {
    if (isDownloading_ == downloading)
        return;
    isDownloading_ = downloading;
    if (downloading)
        startProgressTimer();
    else
        stopProgressTimer();
    refreshBottom();
}

void UnifiedModelCard::refreshAvailability() {
    isAvailable_ = model_.isAvailable();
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
    if (list == shownMetrics_ && metricsLayout_->count() > 0)
        return;
    shownMetrics_ = list;
    while (QLayoutItem* item = metricsLayout_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater(); // its status button may be the one being clicked
        delete item;
    }
    for (const ModelMetric& metric : list) {
        auto* row = new MetricRow(metric, metricsBox_);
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
    const auto chosen = variantBadge(model_);
    badge_->setVisible(chosen.has_value());
    if (chosen)
        badge_->setBadge(chosen->text,
                         Theme::schemeOf(this) == ColorScheme::dark ? chosen->dark : chosen->light);
}

void UnifiedModelCard::refreshBottom() {
    if (!actionButton_ || !shownPercent_)
        return;
    refreshColors();
    rebuildMetrics();
    deleteButton_->setVisible(showsDeleteButton(model_, isSelected_, isAvailable_));
    const Action current = action();
    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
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
    actionButton_->setEnabled(current != Action::selected);

    const bool installing = isProcessing_;
    statusLabel_->setText(installing ? QStringLiteral("Installing...") : QStringLiteral("Downloading..."));
    percentLabel_->setVisible(!installing);
    cancelButton_->setVisible(!installing);
    shownPercent_->setTarget(shownProgress(downloadProgress_));
    progressBar_->setFraction(installing ? 1.0 : downloadProgress_);
    bottom_->setCurrentIndex(isDownloading_ ? 1 : 0);
}

void UnifiedModelCard::runAction() {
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
    if (!model_.cloudConnection)
        return;
    // The provider first: the settings window switches pages as soon as the tab is written.
    services_.defaults.setValue(QLatin1String(pendingProviderSelectionKey),
                                model_.cloudConnection->providerId);
    services_.defaults.setValue(QLatin1String(pendingSettingsTabKey), QStringLiteral("providers"));
}

void UnifiedModelCard::handleAppear() {
    refreshAPIKeyStatus();
    if (isDownloading_)
        startProgressTimer();
    loadLanguageSettings();
}

void UnifiedModelCard::refreshAPIKeyStatus() {
    if (!model_.cloudConnection)
        return;
    if (!model_.cloudConnection->requiresAPIKey) {
        setHasAPIKey(true);
        return;
    }
    // The keyring is read on the vault's thread; the newest answer wins.
    const quint64 generation = ++keyCheckGeneration_;
    whenReady(this,
              ProviderVerification::checkProviderVerified(model_.cloudConnection->providerId,
                                                          services_.keychain, services_.defaults),
              [this, generation](bool verified) {
                  if (generation == keyCheckGeneration_)
                      setHasAPIKey(verified);
              });
}

void UnifiedModelCard::setHasAPIKey(bool hasKey) {
    if (hasAPIKey_ == hasKey)
        return;
    hasAPIKey_ = hasKey;
    refreshBottom();
}

void UnifiedModelCard::startProgressTimer() {
    if (model_.type != UnifiedModelType::local)
        return;
    stopProgressTimer();
    progressTimer_ = services_.clock.makeTimer([this] { updateDownloadProgress(); }, true);
    progressTimer_->start(progressIntervalMs);
}

void UnifiedModelCard::stopProgressTimer() {
    // The timer may be the one whose tick led here: it goes once the tick is over.
    std::shared_ptr<ClockTimer> progress(std::move(progressTimer_));
    std::shared_ptr<ClockTimer> finish(std::move(finishTimer_));
    if (!progress && !finish)
        return;
    for (ClockTimer* timer : {progress.get(), finish.get()}) {
        if (timer)
            timer->stop();
    }
    QMetaObject::invokeMethod(
        this, [progress, finish] {}, Qt::QueuedConnection);
}

void UnifiedModelCard::updateDownloadProgress() {
    const bool qwen3 = model_.architecture == UnifiedModelArchitecture::qwenASR;
    const std::optional<double> progress =
        qwen3 ? services_.downloads.qwen3DownloadProgress() : services_.downloads.downloadProgress(idText());
    const bool processing = !qwen3 && services_.downloads.isProcessing(idText());
    if (processing != isProcessing_) {
        isProcessing_ = processing;
        refreshBottom();
    }
    if (progress) {
        setDownloadProgress(*progress);
        if (*progress >= 1.0 && !finishTimer_) {
            finishTimer_ = services_.clock.makeTimer([this] { stopProgressTimer(); });
            finishTimer_->start(finishedProgressStopMs);
        }
    } else if (!processing && downloadProgress_ > 0.0) {
        stopProgressTimer();
    }
}

void UnifiedModelCard::setDownloadProgress(double progress, bool animated) {
    // Only what changed is touched: most ticks of a steady transfer change nothing on screen.
    downloadProgress_ = progress;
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
    services_.downloads.cancelDownload(idText());
    setDownloadProgress(0.0, false); // a cancelled transfer empties its bar at once
    stopProgressTimer();
}

void UnifiedModelCard::setInputLanguage(const QString& code) {
    if (inputLanguage_ == code)
        return;
    inputLanguage_ = code;
    applyLanguageToControls();
    if (!isLoadingSettings_)
        storeLanguageSettings();
}

void UnifiedModelCard::setTranslateToEnglish(bool on) {
    if (translateToEnglish_ == on)
        return;
    translateToEnglish_ = on;
    applyLanguageToControls();
    if (!isLoadingSettings_)
        storeLanguageSettings();
}

void UnifiedModelCard::applyLanguageToControls() {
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
                  if (*stored) {
                      inputLanguage_ = (*stored)->language;
                      translateToEnglish_ = (*stored)->translateToEnglish;
                      applyLanguageToControls();
                      isLoadingSettings_ = false;
                      return;
                  }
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
    stopProgressTimer();
    QFrame::hideEvent(event);
}

void UnifiedModelCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && actionButton_)
        refreshBottom();
}

void UnifiedModelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, dark ? QColor(0x1E, 0x1E, 0x20, 102) : QColor(0xF5, 0xF5, 0xF5, 102));
    painter.setPen(QPen(isSelected_ ? withOpacity(Theme::color(NamedColor::AppAccentColor, this), 0.6)
                                    : withOpacity(Qt::white, 0.08),
                        1));
    painter.drawPath(shape);
}
