/*
 * Runs the Models page: a Local / Cloud selector, a grid with one card per model of the chosen
 * category, and the storage total below. The manager supplies the models and the selection, and
 * the cards only send requests, which the page checks before it selects, downloads or deletes.
 * Cards are rebuilt when the list or category changes and otherwise updated in place by
 * refreshCards(). After a download or deletion the page reloads the models and recounts the
 * storage, and a finished download is then selected. Key checks, Qwen3 loads and storage counts
 * answer later, through whenReady.
 */
#include "models/views/ModelManagementView.h"

#include "core/ByteCount.h"
#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "core/WhenReady.h"
#include "models/UnifiedModelManager.h"
#include "models/views/AdaptiveGridLayout.h"
#include "models/views/ModelCardPresentation.h"
#include "models/views/ModelDownloads.h"
#include "models/views/ModelStorage.h"
#include "models/views/ModelViewWidgets.h"
#include "models/views/UnifiedModelCard.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderPresentation.h"
#include "ui/PageTitle.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The key of downloadingModels_, qwen3Loads_ and polls_. It has to match the text the downloader
// uses in activeDownloads(), or a running transfer would look finished.
QString idText(const UnifiedModel& model) {
    return StoredValue::uuidText(model.id);
}

// One half of the Local / Cloud selector; the whole rectangle takes the click.
class SegmentButton : public QAbstractButton {
public:
    // primaryWhenIdle affects the text alone, and just while the segment is not selected; a
    // selected one is white on the accent.
    SegmentButton(const QString& title, bool primaryWhenIdle, QWidget* parent)
        : QAbstractButton(parent), primaryWhenIdle_(primaryWhenIdle) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The text's height plus 8 above and below, so a font 17 high gives 33. The width is a
    // starting point, since the expanding policy lets the segments share the row.
    QSize sizeHint() const override { return {120, fontMetrics().height() + 16}; }
    // A plain button to assistive technologies, as each segment is pressed rather than toggled.
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a point in from each edge, so the idle border is not cut off at the widget's rim.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(area, 6, 6);
        QColor text;
        if (selected_) {
            // Opaque: white text on the accent at 0.8 falls short of 4.5:1.
            painter.fillPath(shape, Theme::color(NamedColor::AppAccentColor, this));
            text = Qt::white;
        } else {
            painter.setPen(QPen(Theme::color(NamedColor::AppThemeBorder, this), 1));
            painter.drawPath(shape);
            text = Theme::color(primaryWhenIdle_ ? NamedColor::AppTextPrimary : NamedColor::AppTextSecondary,
                                this);
        }
        painter.setPen(text);
        // The local colour named text hides the method, hence this->text() for the title.
        painter.drawText(rect(), Qt::AlignCenter, this->text());
    }

private:
    bool primaryWhenIdle_;
    bool selected_ = false;
};

// A rounded panel on one of the page's backgrounds.
class RoundedPanel : public QWidget {
public:
    // The fill is a function rather than a colour: it is called with the panel at each paint, so a
    // change of scheme needs no update here.
    RoundedPanel(std::function<QColor(const QWidget*)> fill, qreal radius, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(shape, fill_(this));
    }

private:
    std::function<QColor(const QWidget*)> fill_;
    qreal radius_;
};

QColor cardBackground(const QWidget* widget) {
    const Palette& palette = Palette::shared();
    return Theme::schemeOf(widget) == ColorScheme::dark ? QColor(0x19, 0x19, 0x1B)
                                                        : palette.cardBackgroundLight;
}

} // namespace

// The header, the selector and the storage row have to exist before the last two calls:
// setAvailableModels() puts cards into gridLayout_, and refreshColors() writes to the labels and
// the refresh button. Reloading the models and counting the storage wait for the first
// showEvent().
ModelManagementView::ModelManagementView(const ModelPageServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setAccessibleName(QStringLiteral("Models"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, PageTitle::top, 16, 0);
    column->setSpacing(6);
    column->addWidget(buildHeader());
    column->addWidget(buildCategoryPanel());

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always there, the width left for the grid does not depend on how many cards it
    // holds, so a longer list cannot change the columns by making a bar appear.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 10, 16, 16);
    inner->setSpacing(16);
    grid_ = new QWidget(content);
    gridLayout_ = new AdaptiveGridLayout(280, 400, 16, 26, grid_);
    inner->addWidget(grid_);
    inner->addWidget(buildStorageRow());
    inner->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    UnifiedModelManager& manager = services_.manager;
    connect(&manager, &UnifiedModelManager::availableModelsChanged, this,
            [this] { setAvailableModels(services_.manager.availableModels()); });
    // A new selection changes no card's model, so the cards are updated and not rebuilt.
    connect(&manager, &UnifiedModelManager::selectedModelChanged, this, &ModelManagementView::refreshCards);
    services_.notifications.addObserver(Notifications::modelDownloadCompleted, this,
                                        [this](const auto&...) { refreshModels(); });
    // The current list arrives at once, so the grid is filled before the first refresh has run.
    setAvailableModels(manager.availableModels());
    refreshColors();
}

ModelManagementView::~ModelManagementView() = default;

QWidget* ModelManagementView::buildHeader() {
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(
        new PageTitle(QStringLiteral("square.3.layers.3d.top.filled"), QStringLiteral("Models"), header));
    descriptionLabel_ = new QLabel(
        QStringLiteral(
            "Select your secure local Whisper AI model for maximum privacy and offline processing, "
            "or the blazing-fast cloud model tailored for accuracy."),
        header);
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setFont(Fonts::shared().bodyFont);
    column->addWidget(descriptionLabel_);
    return header;
}

QWidget* ModelManagementView::buildCategoryPanel() {
    auto* panel = new RoundedPanel(cardBackground, 8, this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);
    localSegment_ = new SegmentButton(QStringLiteral("Local"), true, panel);
    cloudSegment_ = new SegmentButton(QStringLiteral("Cloud"), false, panel);
    // Set by hand, as no click has run selectCategory() yet.
    static_cast<SegmentButton*>(localSegment_)->setSelected(true);
    connect(localSegment_, &QAbstractButton::clicked, this,
            [this] { selectCategory(UnifiedModelType::local); });
    connect(cloudSegment_, &QAbstractButton::clicked, this,
            [this] { selectCategory(UnifiedModelType::cloud); });
    row->addWidget(localSegment_);
    row->addWidget(cloudSegment_);
    return panel;
}

QWidget* ModelManagementView::buildStorageRow() {
    auto* row = new RoundedPanel(
        [](const QWidget* w) { return Theme::color(NamedColor::AppFormBackground, w); }, 10, this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    storageLabel_ = new QLabel(row);
    storageLabel_->setFont(Fonts::shared().captionMediumFont);
    // Nothing has been counted at this point, so the row starts with "…" in place of a size.
    storageLabel_->setText(storageText());
    layout->addWidget(storageLabel_);
    layout->addStretch(1);
    auto* refresh = new SymbolButton(SymbolButton::Drawn::refresh, QStringLiteral("Refresh"), row);
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        refreshModels();
        recountStorage();
    });
    refreshButton_ = refresh;
    layout->addWidget(refresh);
    return row;
}

// These widgets hold the colour they were given, so each change of palette has to set it again.
// The panels and segments look theirs up while painting and are not listed here.
void ModelManagementView::refreshColors() {
    setTextColor(descriptionLabel_, Theme::color(NamedColor::AppTextSecondary, this));
    setTextColor(storageLabel_, Theme::color(NamedColor::AppTextSecondary, this));
    static_cast<SymbolButton*>(refreshButton_)->setColor(Theme::color(NamedColor::AppAccentText, this));
}

void ModelManagementView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change can arrive before the header is built, when there is no label to colour.
    if (event->type() == QEvent::PaletteChange && descriptionLabel_)
        refreshColors();
}

void ModelManagementView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, cardBackground(this));
}

void ModelManagementView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first showing alone loads and counts. Coming back to the page keeps what it has; later
    // changes arrive through the manager's signals, the completion notice or the refresh button.
    if (appeared_)
        return;
    appeared_ = true;
    refreshModels();
    recountStorage();
}

void ModelManagementView::selectCategory(UnifiedModelType category) {
    static_cast<SegmentButton*>(localSegment_)->setSelected(category == UnifiedModelType::local);
    static_cast<SegmentButton*>(cloudSegment_)->setSelected(category == UnifiedModelType::cloud);
    // Clicking the current category again stops here, so its cards are kept. The segments were set
    // before this test and always agree with the category asked for.
    if (selectedCategory_ == category)
        return;
    selectedCategory_ = category;
    rebuildGrid();
}

// Keeps the manager's order, which is the order of the cards in the grid.
QList<UnifiedModel> ModelManagementView::listedModels() const {
    QList<UnifiedModel> listed;
    for (const UnifiedModel& model : availableModels_) {
        if (model.type == selectedCategory_)
            listed.append(model);
    }
    return listed;
}

// Searches the cards on show, so a model of the other category gives null.
UnifiedModelCard* ModelManagementView::card(const QString& name) const {
    for (UnifiedModelCard* each : cards_) {
        if (each->model().name == name)
            return each;
    }
    return nullptr;
}

bool ModelManagementView::isModelDownloading(const UnifiedModel& model) const {
    // Cloud models have nothing to transfer and are never marked, whatever the set holds.
    return model.type == UnifiedModelType::local && downloadingModels_.contains(idText(model));
}

void ModelManagementView::setAvailableModels(const QList<UnifiedModel>& models) {
    // An equal list keeps its cards, so a refresh that finds nothing new does not tear down the
    // grid. With no cards on show the grid is built even for an equal list.
    if (models == availableModels_ && !cards_.isEmpty())
        return;
    availableModels_ = models;
    rebuildGrid();
}

void ModelManagementView::rebuildGrid() {
    // A card may be the one whose click led here: it goes once the click is over.
    for (UnifiedModelCard* old : std::as_const(cards_)) {
        // Taken out of the layout and hidden at once, because deleteLater() leaves the old card
        // alive until control returns to the event loop and it would otherwise share the grid with
        // its successor.
        gridLayout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    cards_.clear();
    // The downloads pointer is dereferenced here, so it must be set before the page is built.
    const ModelCardServices cardServices{*services_.downloads, services_.languages,
                                         services_.keychain,   services_.defaults,
                                         services_.clock,      services_.manager.sources()};
    for (const UnifiedModel& model : listedModels()) {
        auto* card = new UnifiedModelCard(model, cardServices, grid_);
        // Each connection holds its own copy of the model. A reference would point into the
        // temporary list from listedModels(), which is gone once the loop ends.
        connect(card, &UnifiedModelCard::selectRequested, this, [this, model] { selectModel(model); });
        connect(card, &UnifiedModelCard::downloadRequested, this, [this, model] { downloadModel(model); });
        connect(card, &UnifiedModelCard::deleteRequested, this, [this, model] { requestDelete(model); });
        gridLayout_->addWidget(card);
        cards_.append(card);
    }
    // New cards do not know the selection or the running downloads until this call.
    refreshCards();
}

void ModelManagementView::refreshCards() {
    // Read once for the whole pass, so at most the cards with this one id are shown as selected.
    // Without a selection every card is cleared.
    const std::optional<UnifiedModel> selected = services_.manager.selectedModel();
    for (UnifiedModelCard* card : std::as_const(cards_)) {
        card->refreshAvailability();
        card->setSelected(selected && selected->id == card->model().id);
        card->setDownloading(isModelDownloading(card->model()));
    }
}

// --- selection -------------------------------------------------------------------------------------------

void ModelManagementView::selectModel(const UnifiedModel& model) {
    // The provider stays empty when the model has no connection, needs no key, or names a provider
    // that fromRawValue() does not know. Such a model goes straight to the manager; any other
    // waits for the key check.
    const auto& connection = model.cloudConnection;
    const std::optional<ProviderType> provider = connection && connection->requiresAPIKey
                                                     ? ProviderType::fromRawValue(connection->providerId)
                                                     : std::nullopt;
    if (!provider) {
        continueSelection(model);
        return;
    }
    // Only the key store counts here; the keyring is read on the vault's thread.
    const QString raw = provider->toRawValue();
    // The task on the vault's thread gets a copy of the provider's name and returns only whether a
    // key exists, so the key itself never reaches the page. The model is copied too, as the cards
    // may be rebuilt before the answer comes.
    whenReady(this, services_.keychain.run([raw](KeychainManager& keychain) {
        return keychain.getAPIKey(raw).has_value();
    }),
              [this, model, provider = *provider](bool hasKey) {
                  if (hasKey)
                      continueSelection(model);
                  else
                      showMissingKey(provider);
              });
}

void ModelManagementView::continueSelection(const UnifiedModel& model) {
    // The manager sets the local-mode switch for an accepted model; a refused one changes nothing.
    services_.manager.selectModel(model);
}

// The box deletes itself when closed, so callers must not. They show it with open(), which returns
// at once; what the user chooses arrives through the buttons' signals.
QMessageBox* ModelManagementView::makeAlert(const QString& title) {
    auto* alert = new QMessageBox(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setWindowModality(Qt::WindowModal);
    return alert;
}

QString ModelManagementView::missingKeyMessage(const std::optional<ProviderType>& provider) {
    // Without a provider there is no name to show, so the text speaks of "this provider".
    if (!provider)
        return QStringLiteral("You need to configure the API Key for this provider in Settings.");
    return QStringLiteral("To use this model, you need to add your API Key for ") +
           ProviderPresentation::displayName(*provider) + QStringLiteral(" in Settings > Providers.");
}

void ModelManagementView::showMissingKey(ProviderType provider) {
    // Kept beyond this call, because openProviderSettings() reads it when "Configure" is clicked.
    missingKeyProvider_ = provider;
    // An earlier alert is closed first, so two never ask at once.
    if (missingKeyAlert_)
        missingKeyAlert_->close();
    missingKeyAlert_ = makeAlert(QStringLiteral("Missing API Key"));
    missingKeyAlert_->setInformativeText(missingKeyMessage(missingKeyProvider_));
    QPushButton* configure =
        missingKeyAlert_->addButton(QStringLiteral("Configure"), QMessageBox::AcceptRole);
    missingKeyAlert_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    connect(configure, &QAbstractButton::clicked, this, &ModelManagementView::openProviderSettings);
    missingKeyAlert_->open();
}

// Leaves the destination in the defaults instead of opening a page itself. Without a recorded
// provider it writes nothing.
void ModelManagementView::openProviderSettings() {
    if (!missingKeyProvider_)
        return;
    // As the card's "Add API Key": the provider first, then the page that shows it.
    services_.defaults.setValue(QLatin1String(UnifiedModelCard::pendingProviderSelectionKey),
                                missingKeyProvider_->toRawValue());
    services_.defaults.setValue(QLatin1String(UnifiedModelCard::pendingSettingsTabKey),
                                QStringLiteral("providers"));
}

// --- downloads -------------------------------------------------------------------------------------------

void ModelManagementView::downloadModel(const UnifiedModel& model) {
    // There are two routes: Qwen3 answers through a future, while other local models go to the
    // downloader and are watched by pollDownload(). Both mark the id first, so the card shows the
    // download at once and a second request for it ends at the test below.
    if (model.type != UnifiedModelType::local)
        return;
    const QString id = idText(model);
    if (downloadingModels_.contains(id))
        return;
    if (model.architecture == UnifiedModelArchitecture::qwenASR) {
        downloadingModels_.insert(id);
        // Qwen3 loads are remembered apart because refreshModels() rebuilds downloadingModels_,
        // and this set is what carries their mark through.
        qwen3Loads_.insert(id);
        refreshCards();
        whenReady(this, services_.downloads->loadQwen3(),
                  [this, model, id](const std::optional<QString>& failure) {
                      // Has to go before afterChange(), whose refresh would otherwise mark the
                      // model as downloading again.
                      qwen3Loads_.remove(id);
                      unmark(id);
                      if (failure) {
                          // Only a model this system cannot run brings up the alert. After other
                          // failures the card just loses its mark.
                          if (!model.isSupportedOnThisSystem()) {
                              unavailableAlert_ = makeAlert(QStringLiteral("Download Model"));
                              unavailableAlert_->setInformativeText(
                                  QString::fromLatin1(UnifiedModelManager::notSupportedMessage));
                              unavailableAlert_->addButton(QMessageBox::Ok);
                              unavailableAlert_->open();
                          }
                          return;
                      }
                      // The models are reloaded before the selection, so the manager judges the
                      // model with its new files in place.
                      afterChange();
                      selectModel(model);
                  });
        return;
    }
    // Made before anything is marked: without a record no transfer starts, and no later step would
    // clear the mark.
    const std::optional<WhisperModel> record =
        UnifiedModelManager::makeWhisperModel(model, services_.manager.sources());
    if (!record)
        return;
    downloadingModels_.insert(id);
    refreshCards();
    // The transfer has to start before pollDownload() looks, since an id missing from the active
    // downloads counts as finished there.
    services_.downloads->downloadModel(*record);
    pollDownload(model);
}

void ModelManagementView::pollDownload(const UnifiedModel& model) {
    const QString id = idText(model);
    // A transfer that ended at once, or never began, needs no timer and is finished here.
    if (!services_.downloads->activeDownloads().contains(id)) {
        finishDownload(model);
        return;
    }
    // One timer for each model; a second would finish the same download twice.
    if (polls_.contains(id))
        return;
    std::shared_ptr<ClockTimer> timer = services_.clock.makeTimer(
        [this, model, id] {
            // While the transfer is active a tick does nothing. Leaving the active set is the only
            // sign watched for, so success, failure and cancelling all go on to finishDownload(),
            // which tells them apart.
            if (services_.downloads->activeDownloads().contains(id))
                return;
            // This timer goes once its tick is over.
            QMetaObject::invokeMethod(
                this, [timer = polls_.take(id)] { timer->stop(); }, Qt::QueuedConnection);
            // The timer has already been taken out of polls_, so a new download of this model can
            // get a timer of its own.
            finishDownload(model);
        },
        true);
    // Started before it is stored, because the move on the next line leaves this pointer empty.
    timer->start(downloadPollMs);
    polls_.insert(id, std::move(timer));
}

void ModelManagementView::finishDownload(const UnifiedModel& model) {
    // Reached however the transfer ended. The model is selected only if its files are available
    // now, so a cancelled or failed download changes no selection.
    unmark(idText(model));
    afterChange();
    if (model.isAvailable(services_.manager.sources()))
        selectModel(model);
}

void ModelManagementView::unmark(const QString& idText) {
    // The mark is dropped before the cards are refreshed, as they read this set. Removing an id
    // that is not there does nothing.
    downloadingModels_.remove(idText);
    refreshCards();
}

// For changes to the files on disk: which models are available and the total size can both differ
// afterwards.
void ModelManagementView::afterChange() {
    refreshModels();
    recountStorage();
}

// --- deletion --------------------------------------------------------------------------------------------

QString ModelManagementView::deleteMessage(const UnifiedModel& model) {
    return QStringLiteral("Are you sure you want to delete ") + model.name +
           QStringLiteral("? This will remove the model file from your disk.");
}

void ModelManagementView::requestDelete(const UnifiedModel& model) {
    // Remembered for confirmDelete(), which learns from the click only that "Delete" was chosen. A
    // new request replaces the model and closes the earlier alert, so the question on show and the
    // stored model belong together.
    modelToDelete_ = model;
    if (deleteAlert_)
        deleteAlert_->close();
    deleteAlert_ = makeAlert(QStringLiteral("Delete Model"));
    deleteAlert_->setInformativeText(deleteMessage(model));
    deleteAlert_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = deleteAlert_->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    connect(remove, &QAbstractButton::clicked, this, &ModelManagementView::confirmDelete);
    deleteAlert_->open();
}

void ModelManagementView::confirmDelete() {
    // deleteModel() makes its checks now and not when the alert opened, since the selection or the
    // downloaded models may have changed in between.
    if (modelToDelete_)
        deleteModel(*modelToDelete_);
}

void ModelManagementView::deleteModel(const UnifiedModel& model) {
    if (model.type != UnifiedModelType::local)
        return;
    // The selected model is refused, so the selection never points to files deleted here.
    const std::optional<UnifiedModel> selected = services_.manager.selectedModel();
    if (selected && selected->id == model.id)
        return;
    // Counts all downloaded local models, whichever category is on show. With A and B downloaded
    // the count is 2 and A may go; B is then the only one, and a request to delete it returns
    // below.
    QList<UnifiedModel> downloaded;
    for (const UnifiedModel& each : availableModels_) {
        if (each.type == UnifiedModelType::local && each.isAvailable(services_.manager.sources()))
            downloaded.append(each);
    }
    if (downloaded.size() == 1 && downloaded.first().id == model.id)
        return; // the last downloaded local model stays
    // Qwen3 has its own removal, which reports no result, so the page refreshes in any case.
    if (model.architecture == UnifiedModelArchitecture::qwenASR) {
        services_.downloads->deleteQwen3();
        afterChange();
        return;
    }
    const std::optional<WhisperModel> record =
        UnifiedModelManager::makeWhisperModel(model, services_.manager.sources());
    if (!record)
        return;
    // The result is true only on success; after a failure the list and the storage total stay as
    // they were.
    if (services_.downloads->deleteModel(*record))
        afterChange();
}

// --- refresh and storage ---------------------------------------------------------------------------------

void ModelManagementView::refreshModels() {
    // Loading may already have updated the cards through the manager's signal; the next call then
    // finds an equal list and keeps them.
    services_.manager.loadModels();
    setAvailableModels(services_.manager.availableModels());
    // Replaces the whole set, so ended transfers lose their mark and those started elsewhere gain
    // one. With A active in the downloader and Q among the Qwen3 loads, the result is A and Q.
    downloadingModels_ = services_.downloads->activeDownloads() | qwen3Loads_;
    refreshCards();
}

QString ModelManagementView::storageText() const {
    // A total of zero is a count and is shown as a size; "…" stands only for one not yet known.
    return QStringLiteral("Storage: ") +
           (storageBytes_ ? byteCountText(*storageBytes_) : QStringLiteral("…"));
}

void ModelManagementView::recountStorage() {
    // Numbers this count so that a late result can be told from the current one. If counts 4 and 5
    // overlap, the result of 4 finds storageGeneration_ at 5 and is dropped, whichever finishes
    // first.
    const quint64 generation = ++storageGeneration_;
    // The folders are looked up here, and the worker thread gets copies of the two paths, so it
    // never touches the page. A folder function that is not set gives an empty path.
    const QString models = services_.modelsFolder ? services_.modelsFolder() : QString();
    const QString cache = services_.qwen3CacheFolder ? services_.qwen3CacheFolder() : QString();
    whenReady(this,
              QtConcurrent::run([models, cache] { return ModelStorage::modelStorageSize(models, cache); }),
              [this, generation](qint64 bytes) {
                  if (generation != storageGeneration_)
                      return; // a newer count is on its way
                  storageBytes_ = bytes;
                  storageLabel_->setText(storageText());
                  // Sent only after the label shows the new total, and not for a result that was
                  // dropped.
                  Q_EMIT storageCounted();
              });
}
