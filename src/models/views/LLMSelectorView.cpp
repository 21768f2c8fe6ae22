/*
 * Shows one of three pages: a blank placeholder until the first check answers, then the model menu
 * or the configure button. checkProviders runs at construction and whenever the application
 * becomes active, and passes its answer to setChecked, which stores it, rebuilds the menu,
 * switches the page and emits providersChecked. The chosen model lives in the user defaults, and
 * the menu is refilled from there after each change.
 */
#include "models/views/LLMSelectorView.h"

#include "core/WhenReady.h"
#include "models/UnifiedModelRegistry.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>

namespace {

// Serves as the stored provider value, the keyring name and the first part of an option's id, so
// changing it would orphan saved choices.
const QString openAI = QStringLiteral("openai");

// The "Configure AI" link: the label on a faint accent tint.
class ConfigureButton : public QAbstractButton {
public:
    explicit ConfigureButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Configure AI"));
        setFont(Theme::systemFont(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The extra 12 pixels are the 6 above and 6 below that paintEvent takes off again.
    QSize sizeHint() const override { return {160, fontMetrics().height() + 12}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = Theme::color(NamedColor::AppAccentColor, this);
        QColor tint = accent;
        tint.setAlphaF(0.1f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, tint);
        painter.setPen(accent);
        const QRect inner = rect().adjusted(8, 6, -8, -6);
        // The 18 pixels on the left leave room for the spark, which spans 1 to 11 pixels from the
        // inner edge.
        painter.drawText(inner.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        // A spark before the label and a chevron at the end.
        const QPointF spark(inner.left() + 6, inner.center().y());
        painter.drawLine(spark + QPointF(-5, 0), spark + QPointF(5, 0));
        painter.drawLine(spark + QPointF(0, -5), spark + QPointF(0, 5));
        const QPointF tip(inner.right() - 2, inner.center().y());
        painter.drawLine(tip, tip + QPointF(-4, -4));
        painter.drawLine(tip, tip + QPointF(-4, 4));
    }
};

} // namespace

LLMSelectorView::LLMSelectorView(const Services& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    stack_ = new QStackedWidget(this);
    placeholder_ = new QWidget(stack_);
    placeholder_->setFixedHeight(30);
    stack_->addWidget(placeholder_);
    configureButton_ = new ConfigureButton(stack_);
    connect(configureButton_, &QAbstractButton::clicked, this, &LLMSelectorView::configureAI);
    stack_->addWidget(configureButton_);
    modelMenu_ = new QComboBox(stack_);
    modelMenu_->setAccessibleName(QStringLiteral("Language model"));
    // activated is sent only for a choice by the user, so setCurrentIndex in refreshMenu does not
    // come back here. The index fits because the menu is filled in the order of availableOptions;
    // it is checked since that list is computed afresh and may have become empty.
    connect(modelMenu_, &QComboBox::activated, this, [this](int index) {
        const QList<LLMOption> options = availableOptions();
        if (index >= 0 && index < options.size())
            selectOption(options[index]);
    });
    stack_->addWidget(modelMenu_);
    column->addWidget(stack_);
    stack_->setCurrentWidget(placeholder_);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            checkProviders();
    });
    checkProviders();
}

QList<LLMSelectorView::LLMOption> LLMSelectorView::availableOptions() const {
    // OpenAI counts as configured by its flag, else by the key the last keyring read found.
    const bool configured =
        services_.defaults.boolValue(ProviderVerification::verifiedKey(openAI)) || storedKey_;
    QList<LLMOption> options;
    if (!configured)
        return options;
    for (const LLMModelDefinition& model : UnifiedModelRegistry::llmModels(ProviderType::openAI))
        options.append({openAI + QLatin1Char(':') + model.id, openAI, model.id, model.displayName});
    return options;
}

LLMSelectorView::LLMOption LLMSelectorView::selectedOption() const {
    const QString provider = services_.defaults.stringValue(QLatin1String(preferredProviderKey), openAI);
    // Only OpenAI has a stored model; any other provider is paired with one fixed model.
    const QString model = provider == openAI ? services_.defaults.stringValue(QLatin1String(openAIModelKey),
                                                                              QStringLiteral("gpt-4o"))
                                             : QStringLiteral("claude-3-5-sonnet-20240620");
    for (const LLMOption& option : availableOptions()) {
        if (option.provider == provider && option.modelId == model)
            return option;
    }
    // The stored choice is not among the options, for instance while OpenAI is not configured. It
    // is still returned, under the name "Unknown".
    return {provider + QLatin1Char(':') + model, provider, model, QStringLiteral("Unknown")};
}

void LLMSelectorView::selectOption(const LLMOption& option) {
    services_.defaults.setValue(QLatin1String(preferredProviderKey), option.provider);
    if (option.provider == openAI)
        services_.defaults.setValue(QLatin1String(openAIModelKey), option.modelId);
    refreshMenu();
}

void LLMSelectorView::checkProviders() {
    // Each check takes a new number and an answer counts only if its number is still the latest.
    // If the application is activated twice quickly, the answer of check 1 finds the counter at 2
    // and is dropped.
    const quint64 generation = ++checkGeneration_;
    if (services_.defaults.boolValue(ProviderVerification::verifiedKey(openAI))) {
        // The flag is enough; the answer still arrives on a later turn, as a keyring read would.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == checkGeneration_)
                    setChecked(true, std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    // The task captures nothing, so it does not touch the widget from the other thread; the result
    // is handled in the second callback.
    whenReady(this, services_.keychain.run([](KeychainManager& keychain) {
        return keychain.getAPIKey(openAI).has_value();
    }),
              [this, generation](bool hasKey) {
                  if (generation == checkGeneration_)
                      setChecked(hasKey, hasKey);
              });
}

void LLMSelectorView::setChecked(bool configured, std::optional<bool> storedKey) {
    // Empty when the verified flag answered without a keyring read; the last known result then
    // stays. This has to come before refreshMenu, which reads storedKey_ through availableOptions.
    if (storedKey)
        storedKey_ = *storedKey;
    hasOpenAIKey_ = configured;
    hasCheckedProviders_ = true;
    refreshMenu();
    // The cast gives both branches a common type, as a combo box and a button are unrelated
    // pointers.
    stack_->setCurrentWidget(hasOpenAIKey_ ? static_cast<QWidget*>(modelMenu_) : configureButton_);
    // Comes last so that listeners see the new state, menu and page.
    Q_EMIT providersChecked();
}

void LLMSelectorView::refreshMenu() {
    const QList<LLMOption> options = availableOptions();
    const LLMOption chosen = selectedOption();
    modelMenu_->clear();
    for (const LLMOption& option : options)
        modelMenu_->addItem(option.displayName, option.id);
    // Options are compared by all their fields. A choice that is not in the list gives -1, which
    // leaves the menu without a selection.
    modelMenu_->setCurrentIndex(int(options.indexOf(chosen)));
}

void LLMSelectorView::configureAI() {
    // Stored before the callback, so the wanted tab is already known when the settings open.
    services_.defaults.setValue(QStringLiteral("pendingSettingsTab"), QStringLiteral("providers"));
    // Calling an empty std::function would throw.
    if (services_.openSettingsTab)
        services_.openSettingsTab();
}
