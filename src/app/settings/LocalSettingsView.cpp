/*
 * Builds the audio settings page and keeps its controls in step with a LocalSettingsModel. A
 * control's handler writes the new value to the model and then calls refresh, which copies the
 * model's state back into all the controls; the model's changed signal leads to the same refresh.
 * The model reaches the audio devices through the callbacks from deviceSide and learns about the
 * selected speech model through languageSupport. While the page is shown it watches the devices
 * and the model is told it has appeared; hiding or destroying the page undoes both. refresh uses
 * nearly every control, so it may first run when the constructor has created them all.
 */
#include "app/settings/LocalSettingsView.h"

#include "app/settings/SettingsWidgets.h"
#include "capture/AudioDeviceManager.h"
#include "capture/views/RecordingIndicatorPreview.h"
#include "models/UnifiedModelManager.h"
#include "platform/Icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// QSlider holds whole numbers, so gain is stored in it times two: position 7 stands for 3.5 dB.
constexpr int gainSteps = 2; // the slider moves in half decibels

// One of a row of choices: highlighted with the accent while chosen.
class ChoiceButton final : public QPushButton {
public:
    ChoiceButton(const QString& symbol, const QString& text, QWidget* parent)
        : QPushButton(text, parent), symbol_(symbol) {
        setAccessibleName(text);
        // A checkable button flips its own state on a click, so clicking the chosen one would
        // clear it. The buttons are in no exclusive group; refresh, called from the click
        // handlers, sets each one again from the model.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The base class is not called, so background, symbol and text are all drawn here.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor border = Theme::color(NamedColor::AppThemeBorder, this);
        if (isChecked()) {
            // Opaque: white text on the accent at 0.8 falls short of 4.5:1.
            painter.fillRect(rect(), Theme::color(NamedColor::AppAccentColor, this));
        } else {
            painter.setPen(QPen(border, 1));
            // Moving the edge in by half a pixel puts the one pixel wide pen on whole pixels and
            // keeps it inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        const QColor color =
            isChecked() ? QColor(Qt::white) : Theme::color(NamedColor::AppTextSecondary, this);
        painter.setFont(Fonts::shared().bodyFont);
        const QFontMetrics metrics(painter.font());
        const int iconSize = symbol_.isEmpty() ? 0 : 14;
        const int gap = iconSize ? 6 : 0;
        // Symbol, gap and text are centred as one group. At a width of 200 with 60 pixels of text
        // the total is 14 + 6 + 60 = 80, so the symbol starts at 60 and the text at 80. Without a
        // symbol both symbol and gap count as zero.
        const int total = iconSize + gap + metrics.horizontalAdvance(text());
        const int left = (width() - total) / 2;
        if (iconSize)
            painter.drawPixmap(left, (height() - iconSize) / 2,
                               Icons::pixmap(symbol_, QSize(iconSize, iconSize), color, devicePixelRatioF()));
        painter.setPen(color);
        painter.drawText(QRect(left + iconSize + gap, 0, total, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

private:
    QString symbol_;
};

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    return SettingsWidgets::label(text, Fonts::shared().bodyBoldFont, NamedColor::AppTextPrimary, parent);
}

// Adds the card to the page layout itself, unlike formBox, whose callers place the box after
// filling it.
SettingsCard* card(QVBoxLayout* page, QWidget* parent) {
    auto* card = new SettingsCard(NamedColor::AppGroupBackground, 8, parent);
    page->addWidget(card);
    return card;
}

SettingsCard* formBox(QWidget* parent) {
    auto* box = new SettingsCard(NamedColor::AppFormBackground, 8, parent);
    box->content()->setSpacing(8);
    return box;
}

} // namespace

// Both callbacks hold a reference to the manager, so it must outlive the returned value and the
// model that receives it.
LocalSettingsModel::DeviceSide LocalSettingsView::deviceSide(AudioDeviceManager& devices) {
    return LocalSettingsModel::DeviceSide{
        [&devices](const AudioProcessing& processing) { devices.setProcessing(processing); },
        [&devices](const std::optional<QString>& device) {
            if (device) {
                // The device is selected before the mode turns to custom, so custom mode is not
                // set while the previous device is still selected. No device means the system
                // default, and the selected ID is then left alone.
                devices.setSelectedDeviceID(*device);
                devices.setInputModeValue(AudioInputMode::custom);
            } else {
                devices.setInputModeValue(AudioInputMode::systemDefault);
            }
            // Both branches end here: the list is refreshed and the input mode applied only after
            // the choice has been recorded.
            devices.refreshDevices();
            devices.setInputMode();
        }};
}

// No selected model gives no support value at all, which is different from a model that supports
// nothing.
std::optional<ModelLanguageSupport>
LocalSettingsView::languageSupport(const std::optional<UnifiedModel>& model) {
    if (!model)
        return std::nullopt;
    return ModelLanguageSupport{model->capabilities.supportsTranslation,
                                model->capabilities.supportsAutoDetect, model->languages.supportedLanguages};
}

// services_ is declared before model_ and holds references, so the four services must outlive the
// view. The lambda binds to the model manager itself and not to the services parameter, which is
// gone after construction, and it looks up the selected model anew on each call.
LocalSettingsView::LocalSettingsView(Services services, QWidget* parent)
    : QWidget(parent), services_(services),
      model_(services.defaults, services.store, deviceSide(services.devices),
             [&models = services.models] { return languageSupport(models.selectedModel()); }) {
    QVBoxLayout* page = SettingsWidgets::scrollPage(
        this, 16, QMargins(16, 2, 16, 16), QStringLiteral("waveform.badge.microphone"), tr("Audio"),
        tr("Configure audio processing and recording preferences."));
    // The page layout's parent is the widget that holds the cards, so they are created as its
    // children and not as children of the view.
    QWidget* body = page->parentWidget();

    // Recording indicator.
    {
        SettingsCard* section = card(page, body);
        QVBoxLayout* column = section->content();
        column->addWidget(sectionTitle(tr("Recording Indicator"), section));
        column->addWidget(SettingsWidgets::label(tr("Indicator Style"), Fonts::shared().bodyMediumFont,
                                                 NamedColor::AppTextPrimary, section));
        auto* options = new QHBoxLayout;
        options->setSpacing(0);
        // Each entry pairs the value stored in the model with the symbol and text shown, so the
        // stored value does not change with the translation.
        const QList<std::pair<QString, std::pair<QString, QString>>> styles{
            {QStringLiteral("waveform"), {QStringLiteral("waveform"), tr("Waveform")}},
            {QStringLiteral("meter"), {QStringLiteral("gauge"), tr("Level Meter")}}};
        for (const auto& [value, look] : styles) {
            auto* option = new ChoiceButton(look.first, look.second, section);
            // clicked is not emitted by setChecked, so refresh can set the buttons without coming
            // back here.
            connect(option, &QAbstractButton::clicked, this, [this, value] {
                model_.setIndicatorStyle(value);
                refresh();
            });
            // refresh compares this property with the model's style to decide which button is
            // checked.
            option->setProperty("styleValue", value);
            options->addWidget(option);
            styleOptions_.append(option);
        }
        column->addLayout(options);
        column->addWidget(SettingsWidgets::label(tr("Preview"), Fonts::shared().captionFont,
                                                 NamedColor::AppTextSecondary, section));
        auto* box = new SettingsCard(NamedColor::AppFormBackground, 12, section);
        box->setFixedHeight(120);
        preview_ = new RecordingIndicatorPreview(model_.indicatorStyle(), QStringLiteral("large"), box);
        box->content()->addWidget(preview_, 0, Qt::AlignCenter);
        column->addWidget(box);
        column->addWidget(
            SettingsWidgets::label(tr("The indicator appears as a floating window when recording"),
                                   Fonts::shared().captionFont, NamedColor::AppTextSecondary, section));
    }

    // Audio input.
    {
        SettingsCard* section = card(page, body);
        section->content()->addWidget(sectionTitle(tr("Audio Input"), section));
        section->content()->addWidget(SettingsWidgets::label(
            tr("Input Device"), Fonts::shared().bodyMediumFont, NamedColor::AppTextPrimary, section));
        SettingsCard* box = formBox(section);
        inputPicker_ = new QComboBox(box);
        inputPicker_->setAccessibleName(tr("Input Mode"));
        box->content()->addWidget(inputPicker_);
        section->content()->addWidget(box);
        // activated is emitted for a choice by the user and not when code moves the index, so
        // refilling or reselecting does not write to the model. The mode comes from the item's
        // data, since the visible text is translated or a device name.
        connect(inputPicker_, &QComboBox::activated, this, [this](int index) {
            model_.setInputMode(inputPicker_->itemData(index).toString());
            refresh();
        });
        // Devices can come and go while the page exists; the picker is then rebuilt and the
        // model's mode selected again.
        connect(&services_.devices, &AudioDeviceManager::availableDevicesChanged, this,
                &LocalSettingsView::fillInputPicker);
    }

    // Voice activity detection.
    {
        SettingsCard* section = card(page, body);
        section->content()->addWidget(sectionTitle(tr("Voice Activity Detection"), section));
        vad_ = new SettingsToggle(tr("Voice Activity Detection"),
                                  tr("Automatically detect when you're speaking"), section);
        section->content()->addWidget(vad_);
        connect(vad_, &SettingsToggle::toggled, this, [this](bool on) {
            model_.setVadEnabled(on);
            refresh();
        });
        SettingsCard* box = formBox(section);
        // Kept as a member because refresh hides the whole box while voice activity detection is
        // off.
        sensitivityBox_ = box;
        auto* row = new QHBoxLayout;
        row->addWidget(SettingsWidgets::label(tr("Sensitivity"), Fonts::shared().bodyFont,
                                              NamedColor::AppTextPrimary, box));
        row->addStretch();
        sensitivityText_ =
            SettingsWidgets::label({}, Fonts::shared().bodyFont, NamedColor::AppTextSecondary, box);
        sensitivityText_->setWordWrap(false);
        row->addWidget(sensitivityText_);
        box->content()->addLayout(row);
        sensitivity_ = new QSlider(Qt::Horizontal, box);
        sensitivity_->setAccessibleName(tr("Sensitivity"));
        sensitivity_->setRange(0, 20); // steps of 5 %
        box->content()->addWidget(sensitivity_);
        // valueChanged is also emitted when code moves the slider, so refresh has to block it.
        // Position 13 writes 65.0 to the model.
        connect(sensitivity_, &QSlider::valueChanged, this, [this](int step) {
            model_.setVadSensitivity(step * 5.0);
            refresh();
        });
        section->content()->addWidget(box);
    }

    // Noise suppression.
    {
        SettingsCard* section = card(page, body);
        section->content()->addWidget(sectionTitle(tr("Noise Suppression"), section));
        noise_ = new SettingsToggle(tr("Noise Suppression"), tr("Reduce background noise during recording"),
                                    section);
        section->content()->addWidget(noise_);
        connect(noise_, &SettingsToggle::toggled, this, [this](bool on) {
            model_.setNoiseSuppressionEnabled(on);
            refresh();
        });
        SettingsCard* box = formBox(section);
        // Shown only while noise suppression is on; refresh switches it.
        strengthBox_ = box;
        box->content()->addWidget(SettingsWidgets::label(tr("Strength"), Fonts::shared().bodyFont,
                                                         NamedColor::AppTextPrimary, box));
        auto* segments = new QHBoxLayout;
        segments->setSpacing(0);
        const QList<std::pair<QString, QString>> levels{{QStringLiteral("light"), tr("Light")},
                                                        {QStringLiteral("medium"), tr("Medium")},
                                                        {QStringLiteral("strong"), tr("Strong")}};
        for (const auto& [value, text] : levels) {
            // An empty symbol makes the button draw its text alone, centred.
            auto* segment = new ChoiceButton({}, text, box);
            segment->setProperty("strengthValue", value);
            connect(segment, &QAbstractButton::clicked, this, [this, value] {
                model_.setNoiseSuppressionStrength(value);
                refresh();
            });
            segments->addWidget(segment);
            strengths_.append(segment);
        }
        box->content()->addLayout(segments);
        section->content()->addWidget(box);
    }

    // Audio format.
    {
        SettingsCard* section = card(page, body);
        section->content()->addWidget(sectionTitle(tr("Audio Format"), section));
        section->content()->addWidget(SettingsWidgets::label(
            tr("Audio Format"), Fonts::shared().bodyMediumFont, NamedColor::AppTextPrimary, section));
        SettingsCard* box = formBox(section);
        box->content()->setSpacing(12);
        auto* row = new QHBoxLayout;
        row->addWidget(SettingsWidgets::label(tr("Input Gain"), Fonts::shared().bodyFont,
                                              NamedColor::AppTextPrimary, box));
        row->addStretch();
        gainText_ = SettingsWidgets::label({}, Fonts::shared().bodyFont, NamedColor::AppTextSecondary, box);
        gainText_->setWordWrap(false);
        row->addWidget(gainText_);
        box->content()->addLayout(row);
        gain_ = new QSlider(Qt::Horizontal, box);
        gain_->setAccessibleName(tr("Input Gain"));
        // Covers -20 to 20 dB as positions -40 to 40.
        gain_->setRange(-20 * gainSteps, 20 * gainSteps);
        box->content()->addWidget(gain_);
        connect(gain_, &QSlider::valueChanged, this, [this](int step) {
            // The cast keeps the half decibel: position 7 gives 3.5, where integer division would
            // give 3.
            model_.setInputGain(double(step) / gainSteps);
            refresh();
        });
        mono_ = new SettingsToggle(tr("Use Mono Audio"),
                                   tr("Convert stereo input to mono for better transcription"), box);
        box->content()->addWidget(mono_);
        connect(mono_, &SettingsToggle::toggled, this, [this](bool on) {
            model_.setUseMono(on);
            refresh();
        });
        section->content()->addWidget(box);
    }

    // Reset.
    {
        SettingsCard* section = card(page, body);
        QPushButton* reset =
            SettingsWidgets::filledButton(tr("Reset to Defaults"), NamedColor::AppAccentColor, 12, section);
        connect(reset, &QPushButton::clicked, this, &LocalSettingsView::requestReset);
        section->content()->addWidget(reset);
    }
    page->addSpacing(16);
    page->addStretch();

    // The new model's languages and abilities are only passed on here. The page itself is redrawn
    // when the model emits changed.
    connect(&services_.models, &UnifiedModelManager::selectedModelChanged, this,
            [this] { model_.modelChanged(languageSupport(services_.models.selectedModel())); });
    // Covers changes that do not start from a control on this page.
    connect(&model_, &LocalSettingsModel::changed, this, &LocalSettingsView::refresh);
    // Must stay below the creation of the controls, because fillInputPicker ends in refresh, which
    // uses them without null checks.
    fillInputPicker();
    refresh();
}

// Once this destructor has finished, a hide event no longer reaches the override in this class, so
// a page destroyed while shown stops watching here. services_ and model_ are still alive at this
// point. If the page was hidden before, hideEvent has already done the work and shown_ is false.
LocalSettingsView::~LocalSettingsView() {
    if (!shown_)
        return;
    services_.devices.watchDevices(false);
    model_.disappear();
}

void LocalSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt can send further show events, for instance when a window is restored. The flag pairs each
    // start of watching with one stop.
    if (shown_)
        return;
    shown_ = true;
    services_.devices.watchDevices(true);
    model_.appear();
    // Runs after appear so that the controls show whatever state the model has by then.
    refresh();
}

void LocalSettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hide event without an earlier show has nothing to stop.
    if (!shown_)
        return;
    shown_ = false;
    services_.devices.watchDevices(false);
    model_.disappear();
}

void LocalSettingsView::requestReset() {
    QMessageBox box(
        QMessageBox::Warning, tr("Reset Settings"),
        tr("This will reset all local transcription settings to their default values. This action "
           "cannot be undone."),
        QMessageBox::NoButton, this);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* reset = box.addButton(tr("Reset"), QMessageBox::DestructiveRole);
    // exec blocks in its own event loop until the box closes. Only the Reset button leads on;
    // Cancel or Escape leaves the settings as they are. The page is not refreshed here but relies
    // on the model's changed signal.
    box.exec();
    if (box.clickedButton() == reset)
        model_.resetToDefaults();
}

void LocalSettingsView::fillInputPicker() {
    // Clearing and adding items moves the current index, as the first item added becomes the
    // current one. Blocking keeps these passing states from anyone listening to the picker.
    const QSignalBlocker quiet(inputPicker_);
    inputPicker_->clear();
    inputPicker_->addItem(tr("System Default"), QStringLiteral("systemDefault"));
    inputPicker_->addItem(tr("Built-in Microphone"), QStringLiteral("builtIn"));
    // The item data uses the same mode strings as the model, made by inputModeFor, so that refresh
    // can find the entry again with findData.
    for (const AudioDeviceInfo& device : services_.devices.availableDevices())
        inputPicker_->addItem(device.name, LocalSettingsModel::inputModeFor(device.id));
    // The rebuilt list has its first entry selected, whatever the model says, so the real choice
    // is restored here. The blocker inside refresh puts back the state it found, so signals stay
    // blocked until this method returns.
    refresh();
}

// Copies from the model to the controls, never the other way. It runs after every change made on
// the page, so what it does to a control must not trigger that control's handler again.
void LocalSettingsView::refresh() {
    const QString style = model_.indicatorStyle();
    // Goes through all the buttons, so the one chosen before is cleared too. A style that matches
    // none leaves them all unchecked.
    for (QAbstractButton* option : styleOptions_)
        option->setChecked(option->property("styleValue").toString() == style);
    preview_->setStyle(style);
    {
        // A device that is gone shows no entry.
        const QSignalBlocker quiet(inputPicker_);
        // findData gives -1 for a mode not in the list, and that index leaves the picker blank
        // while the model keeps its mode.
        inputPicker_->setCurrentIndex(inputPicker_->findData(model_.inputMode()));
    }
    vad_->setOn(model_.vadEnabled());
    sensitivityBox_->setVisible(model_.vadEnabled());
    sensitivityText_->setText(LocalSettingsModel::sensitivityText(model_.vadSensitivity()));
    {
        // Without the blocker, rounding would change the setting: a sensitivity of 63 gives
        // qRound(12.6) = 13, and valueChanged would write back 65.
        const QSignalBlocker quiet(sensitivity_);
        sensitivity_->setValue(qRound(model_.vadSensitivity() / 5.0));
    }
    noise_->setOn(model_.noiseSuppressionEnabled());
    strengthBox_->setVisible(model_.noiseSuppressionEnabled());
    for (QAbstractButton* segment : strengths_)
        segment->setChecked(segment->property("strengthValue").toString() ==
                            model_.noiseSuppressionStrength());
    // The text comes from the model's exact gain, not from the rounded slider position.
    gainText_->setText(LocalSettingsModel::gainText(model_.inputGain()));
    {
        // Same reason as for sensitivity: a gain of 3.3 lands on position 7 and would come back as
        // 3.5. A gain beyond 20 dB is held at the end of the slider and would come back as 20.
        const QSignalBlocker quiet(gain_);
        gain_->setValue(qRound(model_.inputGain() * gainSteps));
    }
    mono_->setOn(model_.useMono());
}
