/*
 * Builds the settings page of one provider and keeps it in step with a ProviderKeyState. The
 * constructor creates the widgets once, adding a section for the providers that have settings of
 * their own; refresh() then sets visibility, texts and colours from the state. It runs when the
 * state reports a change and when the colour scheme does. In the other direction, the typed key, a
 * save and a confirmed deletion go to the state, while model and endpoint settings are written
 * straight to the user defaults as they are edited. Showing the page makes the state check for a
 * stored key.
 */
#include "providers/ProviderDetailView.h"

#include "platform/Icons.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/ProviderKeyDeleteConfirmationView.h"
#include "providers/ProviderPresentation.h"
#include "providers/ProviderWidgets.h"
#include "ui/AILoadingSpinner.h"
#include "ui/SchemeFollow.h"
#include "ui/ThemedBackground.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using namespace ProviderWidgets;

// The system green as a fill; its text and symbols take the success tone, which reads in both schemes.
const QColor green(0x34, 0xC7, 0x59);
// Used in this file as a faint fill or border; text on top of it takes the AppDangerText tone.
const QColor red(0xFF, 0x3B, 0x30);

// Works on its own copy, so the shared colour constants stay opaque. Alpha runs from 0 to 1.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

// Reads the colours inside the callback, so that a change of scheme fetches them again instead of
// keeping those of the moment the card was built.
ProviderCard* formCard(QWidget* parent) {
    auto* card = new ProviderCard(12, parent);
    Theme::follow(card, [card] {
        card->setColors(Theme::color(NamedColor::AppCardBackground, card),
                        Theme::color(NamedColor::AppThemeBorder, card));
    });
    return card;
}

// The native frame is switched off because the style sheet draws the border. HexArgb writes the
// colour as #AARRGGBB, which carries its transparency into the sheet.
void styleField(QLineEdit* field) {
    field->setFrame(false);
    field->setTextMargins(10, 10, 20, 10);
    Theme::followStyleSheet(field, [field] {
        return QStringLiteral("QLineEdit { background: %1; border: 1px solid rgba(128,128,128,0.2); "
                              "border-radius: 8px; }")
            .arg(Theme::color(NamedColor::AppFormBackground, field).name(QColor::HexArgb));
    });
}

QLabel* heading(const QString& text, QWidget* parent) {
    return label(text, Fonts::shared().headlineFont, NamedColor::AppTextPrimary, parent);
}

// Markdown turns the words in backquotes, such as URLs and model names, into code text; as plain
// text the quote marks would show.
QLabel* help(const QString& markdown, QWidget* parent) {
    auto* text = label(markdown, Fonts::shared().captionFont, NamedColor::AppTextSecondary, parent);
    text->setTextFormat(Qt::MarkdownText);
    return text;
}

// A button reads a single ampersand as the mark of a shortcut letter, so "A & B" is passed as "A
// && B" to appear as written. The accessible name gets the unchanged text. Code that later changes
// the text has to double the sign again, as refresh() does.
QPushButton* actionButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    button->setAccessibleName(text);
    button->setFont(Fonts::shared().bodyMediumFont);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// services_ needs its copy before services is moved into state_. Members are initialised in the
// order the class declares them, not the order written here, so services_ has to stay declared
// ahead of state_. The state is a child of the view and goes with it.
ProviderDetailView::ProviderDetailView(ProviderType provider, ProviderServices services, QWidget* parent)
    : QWidget(parent), provider_(provider), services_(services),
      state_(new ProviderKeyState(provider, std::move(services), this)) {
    QWidget* body = scrollBody(this);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(24);
    column->setContentsMargins(24, 24, 24, 24);

    // Back link.
    auto* back = new QPushButton(QStringLiteral("Providers"), body);
    back->setAccessibleName(QStringLiteral("Providers"));
    back->setFlat(true);
    // The icon is drawn in a fixed colour and the style sheet holds one as text, so both have to
    // be made again when the scheme changes.
    Theme::follow(back, [back] {
        back->setIcon(Icons::icon(QStringLiteral("chevron.left"), mutedText(back)));
        back->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; text-align: left; }")
                                .arg(mutedText(back).name(QColor::HexArgb)));
    });
    // The page does not navigate by itself; whoever shows it handles backRequested.
    connect(back, &QPushButton::clicked, this, &ProviderDetailView::backRequested);
    column->addWidget(back, 0, Qt::AlignLeft);

    // Header.
    auto* header = new QHBoxLayout;
    header->addWidget(iconTile(ProviderPresentation::symbolName(provider), 56, 28, body));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->setContentsMargins(8, 0, 0, 0);
    titles->addWidget(label(ProviderPresentation::displayName(provider), Fonts::shared().title2BoldFont,
                            NamedColor::AppTextPrimary, body));
    titles->addWidget(label(ProviderPresentation::description(provider), Fonts::shared().bodyFont,
                            NamedColor::AppTextSecondary, body));
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Banner while a verified key is stored.
    auto* banner = new ProviderCard(8, body);
    // These translucent tints do not depend on the scheme, so they are set once and need no follow
    // callback.
    banner->setColors(withAlpha(green, 0.1), withAlpha(green, 0.3));
    auto* bannerRow = new QHBoxLayout;
    bannerRow->setSpacing(12);
    bannerRow->addWidget(
        symbol(QStringLiteral("checkmark.shield.fill"), 24, NamedColor::AppSuccessText, banner));
    auto* bannerTexts = new QVBoxLayout;
    bannerTexts->setSpacing(2);
    bannerTexts->addWidget(label(QStringLiteral("Active & Configured"), Fonts::shared().headlineFont,
                                 NamedColor::AppTextPrimary, banner));
    bannerTexts->addWidget(label(QStringLiteral("Your API key is saved and verified."),
                                 Fonts::shared().captionFont, NamedColor::AppTextSecondary, banner));
    bannerRow->addLayout(bannerTexts, 1);
    banner->content()->addLayout(bannerRow);
    // Kept as a member because refresh() shows the banner only while the state has a stored key.
    banner_ = banner;
    column->addWidget(banner_);

    // Key entry.
    auto* keySection = new QVBoxLayout;
    keySection->setSpacing(8);
    keySection->addWidget(heading(QStringLiteral("API Key"), body));
    ProviderCard* keyCard = formCard(body);
    keyField_ = new QLineEdit(keyCard);
    keyField_->setEchoMode(QLineEdit::Password);
    keyField_->setPlaceholderText(QStringLiteral("Enter new API Key"));
    keyField_->setAccessibleName(QStringLiteral("Enter new API Key"));
    styleField(keyField_);
    keyCard->content()->addWidget(keyField_);
    keySection->addWidget(keyCard);
    QLabel* keyNote = label(QStringLiteral("Keys are stored securely in your desktop's keyring."),
                            Fonts::shared().captionFont, NamedColor::AppTextSecondary, body);
    keyNote->setContentsMargins(4, 0, 0, 0);
    keySection->addWidget(keyNote);
    column->addLayout(keySection);
    // textEdited fires for the user's typing but not for setText(), so when refresh() writes the
    // state's key into the field it is not sent back to the state.
    connect(keyField_, &QLineEdit::textEdited, state_, &ProviderKeyState::setApiKey);

    // The provider's own section.
    if (ProviderType::Value(provider) == ProviderType::openAI) {
        modelSection_ = new QWidget(body);
        auto* section = new QVBoxLayout(modelSection_);
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(8);
        section->addWidget(heading(QStringLiteral("Model Selection"), modelSection_));
        ProviderCard* card = formCard(modelSection_);
        auto* row = new QHBoxLayout;
        row->addWidget(label(QStringLiteral("Default Model"), Fonts::shared().bodyFont,
                             NamedColor::AppTextPrimary, card));
        modelPicker_ = new QComboBox(card);
        modelPicker_->setAccessibleName(QStringLiteral("Default Model"));
        // The name is what the user sees; the id is kept as item data and is what gets stored.
        for (const auto& [id, name] : services_.openAIModels)
            modelPicker_->addItem(name, id);
        const QString chosen =
            services_.defaults.stringValue(QLatin1String(openAIModelKey), QLatin1String(defaultOpenAIModel));
        // findData() returns -1 for a stored id that is no longer in the list. The picker then
        // shows no selection, and the stored value stays until the user picks a model.
        modelPicker_->setCurrentIndex(modelPicker_->findData(chosen));
        // activated fires on a choice by the user, not on setCurrentIndex(), so opening the page
        // does not write the default into the settings.
        connect(modelPicker_, &QComboBox::activated, this, [this](int index) {
            services_.defaults.setValue(QLatin1String(openAIModelKey),
                                        modelPicker_->itemData(index).toString());
        });
        row->addWidget(modelPicker_, 1);
        card->content()->addLayout(row);
        section->addWidget(card);
        column->addWidget(modelSection_);
    } else if (ProviderType::Value(provider) == ProviderType::custom) {
        buildEndpointSection(body, column);
    } else if (ProviderType::Value(provider) == ProviderType::openRouter) {
        buildOpenRouterSection(body, column);
    }

    // Key actions.
    auto* actions = new QVBoxLayout;
    actions->setSpacing(12);
    // A widget around the icon and the text lets refresh() hide both with one call.
    keychainNote_ = new QWidget(body);
    auto* noteRow = new QHBoxLayout(keychainNote_);
    noteRow->setSpacing(6);
    noteRow->addWidget(symbol(QStringLiteral("lock.shield"), 10, NamedColor::AppTextSecondary, keychainNote_),
                       0, Qt::AlignTop);
    noteRow->addWidget(label(QStringLiteral("You may be prompted by your desktop to allow access."),
                             Fonts::shared().captionFont, NamedColor::AppTextSecondary, keychainNote_),
                       1);
    actions->addWidget(keychainNote_);

    // Save and delete controls share this row. refresh() shows one pair and hides the other, so
    // the visible button fills the width.
    auto* buttons = new QHBoxLayout;
    saveSpinner_ = new AILoadingSpinner(16, 2, body);
    buttons->addWidget(saveSpinner_);
    saveButton_ = actionButton(state_->saveTitle(), body);
    buttons->addWidget(saveButton_, 1);
    deleteSpinner_ = new AILoadingSpinner(16, 2, body);
    buttons->addWidget(deleteSpinner_);
    deleteButton_ = actionButton(QStringLiteral("Delete Key"), body);
    // Captures the button itself, not this, as the sheet needs nothing else from the view. The
    // save button has no such callback: its look also depends on whether it is enabled, so
    // refresh() styles it.
    Theme::followStyleSheet(deleteButton_, [button = deleteButton_] {
        return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                              "border-radius: 8px; padding: 10px; }")
            .arg(Theme::color(NamedColor::AppDangerText, button).name(),
                 withAlpha(red, 0.1).name(QColor::HexArgb), withAlpha(red, 0.3).name(QColor::HexArgb));
    });
    buttons->addWidget(deleteButton_, 1);
    actions->addLayout(buttons);
    column->addLayout(actions);
    connect(saveButton_, &QPushButton::clicked, state_, &ProviderKeyState::saveKey);
    // Saving goes straight to the state, but deletion passes through a confirmation first.
    connect(deleteButton_, &QPushButton::clicked, this, &ProviderDetailView::confirmDeletion);

    // Outcome of the last save.
    statusBox_ = new ProviderCard(8, body);
    auto* statusRow = new QHBoxLayout;
    statusIcon_ = new QLabel(statusBox_);
    statusRow->addWidget(statusIcon_, 0, Qt::AlignTop);
    auto* statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(2);
    // Coloured again by refresh, which follows the scheme and the state.
    statusTitle_ = label(QString(), Fonts::shared().bodyBoldFont,
                         Theme::color(NamedColor::AppSuccessText, statusBox_), statusBox_);
    statusDetail_ = label(QString(), Fonts::shared().captionFont, NamedColor::AppTextSecondary, statusBox_);
    statusTexts->addWidget(statusTitle_);
    statusTexts->addWidget(statusDetail_);
    statusRow->addLayout(statusTexts, 1);
    statusBox_->content()->addLayout(statusRow);
    column->addWidget(statusBox_);
    column->addStretch();

    // Where keys are made.
    const QUrl target = ProviderPresentation::keyPageURL(provider);
    // A provider without a valid key page gets no link at all, rather than a button that opens
    // nothing.
    if (target.isValid()) {
        const QString text = ProviderPresentation::keyPageLabel(provider);
        auto* link = new QPushButton(text, body);
        link->setAccessibleName(text);
        link->setFlat(true);
        // Reversing the direction puts the arrow icon after the text instead of before it.
        link->setLayoutDirection(Qt::RightToLeft);
        link->setCursor(Qt::PointingHandCursor);
        Theme::follow(link, [link] {
            const QColor ink = Theme::color(NamedColor::AppAccentText, link);
            link->setIcon(Icons::icon(QStringLiteral("arrow.up.right"), ink));
            link->setStyleSheet(
                QStringLiteral("QPushButton { border: none; color: %1; margin-top: 16px; }").arg(ink.name()));
        });
        // The address is captured by value because target is a local that ends with the
        // constructor.
        connect(link, &QPushButton::clicked, this, [this, target] { services_.workspace.openUrl(target); });
        column->addWidget(link, 0, Qt::AlignHCenter);
    }

    // Both hooks come last because refresh() touches widgets built throughout the constructor; run
    // any earlier, it would use pointers not yet set.
    connect(state_, &ProviderKeyState::changed, this, &ProviderDetailView::refresh);
    Theme::follow(this, [this] { refresh(); });
}

// Makes a text field tied to one user default, with the fallback as placeholder. The connection
// keeps the key pointer and not a copy of the text, so key must outlive the field, as a static
// constant does.
QLineEdit* ProviderDetailView::settingField(const char* key, const QString& fallback, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    // Asks whether the key exists, not whether its value is empty. A user who clears the field has
    // stored an empty string, so next time the field opens empty with the fallback as a hint; the
    // fallback is filled in as text only when nothing was ever stored.
    field->setText(services_.defaults.contains(QLatin1String(key))
                       ? services_.defaults.stringValue(QLatin1String(key))
                       : fallback);
    field->setPlaceholderText(fallback);
    styleField(field);
    // Stored exactly as typed; the clients check the value when they use it.
    connect(field, &QLineEdit::textEdited, this,
            [this, key](const QString& text) { services_.defaults.setValue(QLatin1String(key), text); });
    return field;
}

// Adds the base URL and model name fields for the custom provider. Both come from settingField, so
// edits reach the defaults at once and do not wait for the Save button.
void ProviderDetailView::buildEndpointSection(QWidget* parent, QVBoxLayout* column) {
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(heading(QStringLiteral("Endpoint Configuration"), parent));
    ProviderCard* card = formCard(parent);
    card->content()->setSpacing(12);
    // Stacks caption, field and help text. The caption also becomes the field's accessible name,
    // since the separate label is not tied to it for a screen reader.
    auto group = [&](const QString& title, QLineEdit* field, const QString& helpText) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(label(title, Fonts::shared().captionFont, NamedColor::AppTextSecondary, card));
        field->setAccessibleName(title);
        box->addWidget(field);
        box->addWidget(help(helpText, card));
        card->content()->addLayout(box);
    };
    baseURLField_ =
        settingField(ProviderType::customBaseURLKey, QLatin1String(ProviderType::defaultCustomBaseURL), card);
    group(QStringLiteral("Base URL"), baseURLField_,
          QStringLiteral("The full URL up to but not including `/chat/completions`. Common values: "
                         "`http://localhost:11434/v1` (Ollama), `http://localhost:1234/v1` (LM Studio), "
                         "`https://api.together.xyz/v1` (Together AI)."));
    modelNameField_ = settingField(customModelNameKey, QLatin1String(defaultCustomModel), card);
    group(QStringLiteral("Model Name"), modelNameField_,
          QStringLiteral(
              "The exact model identifier your endpoint expects. Ollama uses names like `llama3.1` or "
              "`qwen2.5-coder`; LM Studio uses the full Hugging Face path."));
    section->addWidget(card);
    QLabel* note =
        label(QStringLiteral("Leave the API Key field blank for local servers (Ollama, LM Studio) that "
                             "don't require authentication."),
              Fonts::shared().captionFont, NamedColor::AppTextSecondary, parent);
    note->setContentsMargins(4, 0, 0, 0);
    section->addWidget(note);
    column->addLayout(section);
}

// The model is free text here, not a list as for openAI, so an unknown slug is stored as typed.
void ProviderDetailView::buildOpenRouterSection(QWidget* parent, QVBoxLayout* column) {
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(heading(QStringLiteral("Default Model"), parent));
    ProviderCard* card = formCard(parent);
    card->content()->setSpacing(4);
    openRouterField_ = settingField(openRouterModelKey, QLatin1String(defaultOpenRouterModel), card);
    openRouterField_->setAccessibleName(QStringLiteral("Default Model"));
    card->content()->addWidget(openRouterField_);
    // The dash in this narrow string takes several bytes, and fromUtf8 reads them back as one
    // character.
    card->content()->addWidget(
        help(QString::fromUtf8(
                 "Paste the exact slug from openrouter.ai/models \u2014 copy it via the model card's copy "
                 "button. Examples: `anthropic/claude-sonnet-4.6`, `openai/gpt-5.4`, "
                 "`google/gemini-3.1-pro-preview`, `deepseek/deepseek-v4-pro`. Slugs change as vendors "
                 "release new versions; an outdated slug will return a 404."),
             card));
    section->addWidget(card);
    column->addLayout(section);
}

// The check belongs here and not in the constructor, so it runs again on each return to the page,
// and a page that was built but not shown does not start one.
void ProviderDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    state_->checkStoredKey();
}

// The sheet outlives this function, so it is created on the heap and deletes itself on closing.
// The key is deleted only through the confirmed signal; closing the sheet in another way leaves it
// alone.
void ProviderDetailView::confirmDeletion() {
    auto* sheet = new ProviderKeyDeleteConfirmationView(ProviderPresentation::displayName(provider_), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &ProviderKeyDeleteConfirmationView::confirmed, state_, &ProviderKeyState::deleteKey);
    sheet->open();
}

// Derives the whole appearance from the state and remembers nothing between calls, so it can run
// at any time once the constructor has built the widgets. A new kind of display belongs here, not
// in the handlers, or a change of scheme would undo or miss it.
void ProviderDetailView::refresh() {
    using Status = ProviderKeyState::ValidationStatus;
    const ProviderKeyState& s = *state_;
    banner_->setVisible(s.hasStoredKey());
    if (modelSection_)
        modelSection_->setVisible(s.hasStoredKey());
    // The comparison keeps the cursor in place: setText() moves it to the end, which would disturb
    // someone typing in the middle of a key. A difference arises when the state itself changes the
    // key, for example by emptying it.
    if (keyField_->text() != s.apiKey())
        keyField_->setText(s.apiKey());

    // Chooses between the two sets of controls. While validating, the save side shows its spinner
    // beside the save button, and the delete side shows its own beside a disabled delete button.
    const bool deleting = s.showsDeleteButton();
    keychainNote_->setVisible(!deleting);
    saveButton_->setVisible(!deleting);
    saveSpinner_->setVisible(!deleting && s.isValidating());
    deleteButton_->setVisible(deleting);
    deleteButton_->setEnabled(!s.isValidating());
    deleteSpinner_->setVisible(deleting && s.isValidating());
    const QString title = s.saveTitle();
    // The title varies with the state, so the ampersand is doubled here as in actionButton.
    saveButton_->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    saveButton_->setAccessibleName(title);
    const bool enabled = s.isSaveEnabled();
    saveButton_->setEnabled(enabled);
    // The sheet fixes the text and fill colours, which leaves the greyed look to be chosen by
    // hand. It is rebuilt on each refresh because the accent may change with the scheme.
    saveButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; "
                       "border-radius: 8px; padding: 10px; }")
            .arg(enabled ? QStringLiteral("white") : QStringLiteral("gray"),
                 enabled ? accent(this).name() : withAlpha(Qt::gray, 0.3).name(QColor::HexArgb)));

    const Status status = s.validationStatus();
    // With status none the box appears only after a save; otherwise the texts chosen below are set
    // but stay hidden.
    statusBox_->setVisible(status != Status::none || s.isSaved());
    const bool failed = status == Status::failure;
    // Failure alone turns the box red. A running or skipped check keeps the green box and is told
    // apart by its muted title.
    statusBox_->setColors(withAlpha(failed ? red : green, 0.1), withAlpha(failed ? red : green, 0.3));
    QString icon;
    QString titleText;
    QString detail;
    // Colour and font start with the values for success, and the cases below replace what differs.
    QColor color = Theme::color(NamedColor::AppSuccessText, this);
    QFont font = Fonts::shared().bodyBoldFont;
    switch (status) {
    // Visible only when isSaved() holds, so the title can state that the key was saved.
    case Status::none:
        icon = QStringLiteral("checkmark.circle.fill");
        titleText = QStringLiteral("Key saved to keyring");
        font = Fonts::shared().bodyFont;
        break;
    // Leaves the icon name empty, which hides the icon label further down while the check runs.
    case Status::validating:
        titleText = QStringLiteral("Connecting to service...");
        color = mutedText(this);
        font = Fonts::shared().bodyFont;
        break;
    case Status::success:
        icon = QStringLiteral("checkmark.circle.fill");
        titleText = QStringLiteral("Valid API Key");
        detail = QStringLiteral("Successfully connected");
        break;
    case Status::failure:
        icon = QStringLiteral("exclamationmark.triangle.fill");
        titleText = QStringLiteral("Validation Failed");
        // The one detail text that comes from the state; the others are fixed here or empty.
        detail = s.validationMessage();
        color = Theme::color(NamedColor::AppDangerText, this);
        break;
    // Keeps the tick, because the key was saved, but in muted ink, because nothing has confirmed
    // that it works.
    case Status::notChecked:
        icon = QStringLiteral("checkmark.circle.fill");
        titleText = QStringLiteral("Key saved (not checked)");
        color = mutedText(this);
        break;
    }
    statusIcon_->setVisible(!icon.isEmpty());
    // The pixmap has its colour and resolution baked in, so it is drawn again on each refresh.
    // Passing the label's pixel ratio keeps the 16 by 16 icon sharp on scaled screens.
    if (!icon.isEmpty())
        statusIcon_->setPixmap(Icons::pixmap(icon, QSize(16, 16), color, statusIcon_->devicePixelRatioF()));
    statusTitle_->setText(titleText);
    statusTitle_->setAccessibleName(titleText);
    statusTitle_->setFont(font);
    setTextColor(statusTitle_, color);
    statusDetail_->setText(detail);
    statusDetail_->setAccessibleName(detail);
    // An empty detail line is hidden so that it takes no room under the title.
    statusDetail_->setVisible(!detail.isEmpty());
}
