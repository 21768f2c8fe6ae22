/*
 * Lays out the Preferences page and ties its controls to the stored defaults and the hotkey
 * registrar. The constructor builds the cards from top to bottom, adds a desktop-specific card
 * when the registrar does not bind keys by program, and calls refresh() at the end, when the
 * controls exist. A choice by the user is written to services_.defaults; its valueChanged signal
 * then leads back to refresh(), which copies the stored values into the controls. Shortcut texts
 * take a separate path: registrar signals run small update lambdas that ask for the current key
 * again.
 */
#include "app/settings/PreferencesSettingsView.h"

#include "app/CommandLine.h"
#include "app/settings/SettingsWidgets.h"
#include "capture/KeyboardShortcutService.h"
#include "capture/ShortcutRecorderView.h"
#include "core/Languages.h"
#include "platform/CompositorBindings.h"
#include "platform/GnomeCustomShortcuts.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The card that says how this desktop takes the dictation key.
SettingsCard* desktopKeyCard(const QString& title, const QString& explanation, QWidget* parent) {
    // The card comes back with its title and text only. Callers append their own rows through
    // content() and put the card into a layout.
    auto* card = new SettingsCard(NamedColor::AppGroupBackground, 8, parent);
    card->content()->addWidget(
        SettingsWidgets::label(title, Fonts::shared().bodyBoldFont, NamedColor::AppTextPrimary, card));
    auto* text =
        SettingsWidgets::label(explanation, Fonts::shared().captionFont, NamedColor::AppTextSecondary, card);
    // The explanations run to several sentences; without wrapping the label would ask for the
    // width of one long line.
    text->setWordWrap(true);
    card->content()->addWidget(text);
    return card;
}

} // namespace

// The desktop binds the key: the lines for its configuration, each set with a button that copies it.
QWidget* PreferencesSettingsView::compositorBindings(QWidget* parent) {
    auto* card = desktopKeyCard(
        tr("Dictation Key on Your Desktop"),
        tr("This desktop lets no program watch the keyboard. Add these lines to your compositor's "
           "configuration and reload it: holding the dictation key dictates, and each smartkey you set "
           "above gets lines of its own. Escape cancels a dictation only while a Corvellan window has the "
           "focus; the last line cancels from anywhere."),
        parent);
    // Pairs the name shown to the user with the function that writes the lines. Both functions
    // share one signature, so the loop below builds the two rows alike.
    struct Compositor {
        QString name;
        std::optional<QString> (*lines)(const QList<CompositorBindings::HeldKey>&);
    };
    // The dictation key first, then every smartkey that has a key.
    const auto heldKeys = [this] {
        // The registrar is asked on each call, so a list made after a shortcut change holds the
        // new keys.
        QList<CompositorBindings::HeldKey> keys;
        for (const CommandLine::KeyCommands& key : CommandLine::keyCommands()) {
            // A missing key ends the loop only while the list is still empty. Without a dictation
            // key the result is therefore empty, even if smartkeys are set. Once the first key is
            // in, unset ones are skipped: with the first and third set, the list has two entries.
            if (const auto combination = services_.hotkeys.shortcut(QString::fromLatin1(key.shortcut)))
                keys.append(
                    {*combination, CommandLine::optionName(key.press), CommandLine::optionName(key.release)});
            else if (keys.isEmpty())
                break;
        }
        return keys;
    };
    for (const Compositor& compositor :
         {Compositor{QStringLiteral("sway"), &CompositorBindings::swayLines},
          Compositor{QStringLiteral("Hyprland"), &CompositorBindings::hyprlandLines}}) {
        auto* row = new QHBoxLayout;
        // A fixed-pitch font shows the text as it would look in a configuration file.
        auto* lines = SettingsWidgets::label(QString(), QFontDatabase::systemFont(QFontDatabase::FixedFont),
                                             NamedColor::AppTextPrimary, card);
        // Plain text keeps the label from reading characters in the lines as markup, so what is
        // shown is what goes to the clipboard.
        lines->setTextFormat(Qt::PlainText);
        lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->setAccessibleName(tr("%1 lines").arg(compositor.name));
        auto* copy = SettingsWidgets::filledButton(tr("Copy %1 Lines").arg(compositor.name),
                                                   NamedColor::AppAccentColor, 6, card);
        copy->setAccessibleName(copy->text());
        // The text takes the spare width, and the button stays level with its first line however
        // many lines there are.
        row->addWidget(lines, 1);
        row->addWidget(copy, 0, Qt::AlignTop);
        card->content()->addLayout(row);
        // The function pointer is copied out because compositor refers to an element of the loop's
        // temporary list, while update lives on in a connection.
        const auto make = compositor.lines;
        // Without a value the label shows a hint and the button is disabled, so a click cannot
        // copy the hint as if it were configuration. With a value the outer white space is trimmed
        // and the button is enabled.
        const auto update = [lines, copy, make, heldKeys] {
            const auto text = make(heldKeys());
            lines->setText(text.value_or(tr("Choose a dictation key above.")).trimmed());
            copy->setEnabled(text.has_value());
        };
        update();
        // The label is the context object, so the connection ends when the label is destroyed.
        connect(&services_.hotkeys, &HotkeyRegistrar::shortcutChanged, lines, update);
        // Copies what the label shows at the time of the click. The label text was trimmed, so one
        // newline is added to end the last line.
        connect(copy, &QPushButton::clicked, lines,
                [this, lines] { services_.pasteboard.setText(lines->text() + '\n'); });
    }
    return card;
}

// GNOME without the global shortcuts portal: with the user's consent, a custom shortcut of GNOME's own
// that toggles dictation, since nothing tells the program when that key goes up.
QWidget* PreferencesSettingsView::gnomeShortcut(QWidget* parent) {
    // The look-up and the set call below both pass this string, so they must keep using the same
    // one. As a static it can be used in the lambdas without being captured.
    static const QString command = QStringLiteral("corvellan --toggle-dictation");
    auto* card = desktopKeyCard(
        tr("Dictation Key on Your Desktop"),
        tr("This version of GNOME lets no program watch the keyboard. Corvellan can add a shortcut to "
           "GNOME's keyboard settings: each press of the key starts or stops a dictation. Holding the key "
           "to dictate needs GNOME 48 or later."),
        parent);
    auto* row = new QHBoxLayout;
    auto* outcome =
        SettingsWidgets::label(QString(), Fonts::shared().captionFont, NamedColor::AppTextSecondary, card);
    // GNOME writes modifiers in angle brackets, which automatic text detection could take for
    // tags. The label also shows error messages as they come.
    outcome->setTextFormat(Qt::PlainText);
    outcome->setWordWrap(true);
    auto* add = SettingsWidgets::filledButton(tr("Add GNOME Shortcut"), NamedColor::AppAccentColor, 6, card);
    add->setAccessibleName(add->text());
    row->addWidget(outcome, 1);
    row->addWidget(add, 0, Qt::AlignTop);
    card->content()->addLayout(row);
    // Gives nothing in two cases: no dictation key is set, or gnomeBinding() has no form for the
    // one that is. The code below treats both alike.
    const auto binding = [this] {
        const auto combination = services_.hotkeys.shortcut(KeyboardShortcutService::holdToRecord);
        return combination ? CompositorBindings::gnomeBinding(*combination) : std::nullopt;
    };
    // Compares what GNOME has stored with what the chosen key needs. No usable key gives the hint,
    // equal bindings give the confirmation, a different one is named, and no entry at all leaves
    // the text blank.
    const auto update = [outcome, add, binding] {
        const auto present = GnomeCustomShortcuts::binding(command);
        if (!binding())
            outcome->setText(tr("Choose a dictation key above."));
        else if (present && *present == *binding())
            outcome->setText(tr("GNOME runs Corvellan's shortcut on %1.").arg(*present));
        else
            outcome->setText(present ? tr("GNOME's shortcut for Corvellan is %1.").arg(*present) : QString());
        // Enabled only if a click would change something. If GNOME holds A and the chosen key
        // needs B, the button is on; after B is stored the two match and it goes off. The order of
        // the tests keeps an empty optional from being dereferenced.
        add->setEnabled(binding().has_value() && (!present || *present != *binding()));
    };
    update();
    connect(&services_.hotkeys, &HotkeyRegistrar::shortcutChanged, outcome, update);
    connect(add, &QPushButton::clicked, outcome, [outcome, binding, update] {
        // The key is read again at the click, so the shortcut added is the one chosen now.
        const auto chord = binding();
        if (!chord)
            return;
        // On failure the error stays in the label: returning here skips update(), which would
        // overwrite it. On success update() reads the binding back from GNOME, so the text and the
        // button follow what was really stored.
        if (const auto added = GnomeCustomShortcuts::set(tr("Corvellan Dictation"), command, *chord);
            !added) {
            outcome->setText(added.error());
            return;
        }
        update();
    });
    return card;
}

// Services holds references, so the defaults, the registrar and the pasteboard must outlive this
// page.
PreferencesSettingsView::PreferencesSettingsView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    QVBoxLayout* page = SettingsWidgets::scrollPage(
        this, 16, QMargins(16, 2, 16, 16), QStringLiteral("slider.horizontal.3"), tr("Preferences"),
        tr("Configure keyboard shortcuts and how Corvellan delivers your transcriptions."));
    // Cards are parented to the widget that carries the page layout, not to this view, so they
    // belong to the scrolled content.
    QWidget* body = page->parentWidget();

    auto* shortcuts = new SettingsCard(NamedColor::AppGroupBackground, 8, body);
    shortcuts->content()->addWidget(SettingsWidgets::label(
        tr("Keyboard Shortcut"), Fonts::shared().bodyBoldFont, NamedColor::AppTextPrimary, shortcuts));
    shortcuts->content()->addWidget(
        SettingsWidgets::label(tr("Only shortcuts that are not used by your desktop are available"),
                               Theme::systemFont(11), NamedColor::AppAccentText, shortcuts));
    // Each entry holds a title, a description and the shortcut's name in the registrar. The order
    // here is the order on the page.
    const QList<std::array<QString, 3>> recorders{
        {tr("Set Voice Recording Smartkey"), tr("Customize your transcription shortcut"),
         KeyboardShortcutService::holdToRecord},
        {tr("Tolva Edit Smartkey"), tr("Hold to record with Tolva Edit pre-selected"),
         KeyboardShortcutService::triggerTolvaEdit},
        {tr("Tolva Assistant Smartkey"), tr("Hold to record with Tolva Assistant pre-selected"),
         KeyboardShortcutService::triggerTolvaAssistant},
        {tr("Tolva Perplexity Smartkey"), tr("Hold to record with Tolva Perplexity pre-selected"),
         KeyboardShortcutService::triggerTolvaPerplexity},
        {tr("Secondary Language Smartkey"), tr("Hold to record in your secondary language"),
         KeyboardShortcutService::holdToRecordSecondaryLanguage},
    };
    for (const auto& [title, description, name] : recorders) {
        auto* row = new SettingsCard(NamedColor::AppFormBackground, 12, shortcuts);
        row->content()->setContentsMargins(30, 30, 30, 30);
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(
            SettingsWidgets::label(title, Fonts::shared().bodyBoldFont, NamedColor::AppTextPrimary, row));
        texts->addWidget(SettingsWidgets::label(description, Fonts::shared().captionFont,
                                                NamedColor::AppTextSecondary, row));
        // Where the desktop assigns the key itself (its global shortcuts portal), what it chose.
        auto* assigned =
            SettingsWidgets::label(QString(), Fonts::shared().captionFont, NamedColor::AppTextSecondary, row);
        assigned->setTextFormat(Qt::PlainText);
        assigned->setWordWrap(true);
        // An empty trigger hides the label, so the sentence with nothing filled in is not seen.
        // The lambda keeps its own copy of name, which ties it to this row's shortcut.
        const auto showAssigned = [this, assigned, name] {
            const QString trigger = services_.hotkeys.desktopTrigger(name);
            assigned->setText(
                tr("Your desktop assigned %1. Change it in the desktop's keyboard settings.").arg(trigger));
            assigned->setVisible(!trigger.isEmpty());
        };
        // The first call shows a trigger that is already known; the signal covers later changes.
        showAssigned();
        connect(&services_.hotkeys, &HotkeyRegistrar::desktopTriggerChanged, assigned, showAssigned);
        texts->addWidget(assigned);
        line->addLayout(texts, 1);
        // The recorder gets the registrar and the shortcut's name, so this page needs no handler
        // of its own for a newly recorded key.
        auto* recorder = new ShortcutRecorderView(services_.hotkeys, name, row);
        // Gives each of the five recorders a different name for screen readers.
        recorder->setAccessibleName(title);
        line->addWidget(recorder);
        row->content()->addLayout(line);
        shortcuts->content()->addWidget(row);
    }
    auto* languageRow = new QHBoxLayout;
    languageRow->setContentsMargins(30, 12, 30, 12);
    languageRow->addWidget(SettingsWidgets::label(tr("Secondary Language"), Fonts::shared().bodyMediumFont,
                                                  NamedColor::AppTextPrimary, shortcuts));
    languageRow->addStretch();
    language_ = new QComboBox(shortcuts);
    language_->setAccessibleName(tr("Secondary Language"));
    language_->setFixedWidth(150);
    // The visible text is the language's name and the item data its code. The code is what gets
    // stored and what refresh() searches for.
    for (const QString& code : Languages::commonCodes())
        language_->addItem(Languages::name(code), code);
    languageRow->addWidget(language_);
    shortcuts->content()->addLayout(languageRow);
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so filling the
    // picker from the defaults does not write back.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        services_.defaults.setValue(key(secondaryLanguageKey), language_->itemData(index).toString());
    });
    page->addWidget(shortcuts);
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a new kind of binding is added.
    switch (services_.hotkeys.keyBinding()) {
    case HotkeyRegistrar::KeyBinding::compositorLines:
        page->addWidget(compositorBindings(body));
        break;
    case HotkeyRegistrar::KeyBinding::gnomeCustomShortcut:
        page->addWidget(gnomeShortcut(body));
        break;
    case HotkeyRegistrar::KeyBinding::byProgram:
        break;
    }

    auto* output = new SettingsCard(NamedColor::AppGroupBackground, 8, body);
    output->content()->addWidget(SettingsWidgets::label(tr("Output"), Fonts::shared().bodyBoldFont,
                                                        NamedColor::AppTextPrimary, output));
    clipboard_ = new SettingsToggle(
        tr("Also copy transcription to clipboard"),
        tr("Keep the transcribed text on the clipboard after auto-insert, so you can paste it elsewhere"),
        output);
    cleanUp_ = new SettingsToggle(
        tr("Clean up dictation"),
        tr("Remove filler words (um, uh, like, etc.) and clean up transcribed text automatically"), output);
    dock_ = new SettingsToggle(tr("Hide from Taskbar & Alt+Tab"),
                               tr("Corvellan will only appear in the tray, not in the taskbar or the Alt+Tab "
                                  "switcher. You may need to restart the app for full effect."),
                               output);
    for (SettingsToggle* toggle : {clipboard_, cleanUp_, dock_})
        output->content()->addWidget(toggle);
    connect(clipboard_, &SettingsToggle::toggled, this,
            [this](bool on) { services_.defaults.setValue(key(alsoKeepOnClipboardKey), on); });
    connect(cleanUp_, &SettingsToggle::toggled, this,
            [this](bool on) { services_.defaults.setValue(key(cleanUpDictationKey), on); });
    // The value is stored before the callback runs, because the callback gets no argument and can
    // learn the new state only from elsewhere. It may be unset, and calling an empty std::function
    // throws.
    connect(dock_, &SettingsToggle::toggled, this, [this](bool on) {
        services_.defaults.setValue(key(hideDockIconKey), on);
        if (services_.applyDockIconVisibility)
            services_.applyDockIconVisibility();
    });
    page->addWidget(output);
    page->addSpacing(16);
    page->addStretch();

    // Every control shows its key's current value, also when another part of the program changes it.
    connect(&services_.defaults, &UserDefaults::valueChanged, this, [this](const QString& changed) {
        for (const char* name :
             {secondaryLanguageKey, alsoKeepOnClipboardKey, cleanUpDictationKey, hideDockIconKey}) {
            if (changed == QLatin1String(name)) {
                refresh();
                return;
            }
        }
    });
    refresh();
}

// Copies from the defaults to the controls. It uses all four control pointers, which have no
// initial value, so it must not run before the constructor has created them.
void PreferencesSettingsView::refresh() {
    {
        // A stored language outside the list shows no entry and stays stored.
        const QSignalBlocker quiet(language_);
        // The code falls back to "es" if none is stored. findData() gives -1 for an unknown code,
        // and that index clears the selection.
        language_->setCurrentIndex(language_->findData(
            services_.defaults.stringValue(key(secondaryLanguageKey), QStringLiteral("es"))));
    }
    // A switch whose key was never stored shows as off.
    clipboard_->setOn(services_.defaults.boolValue(key(alsoKeepOnClipboardKey), false));
    cleanUp_->setOn(services_.defaults.boolValue(key(cleanUpDictationKey), false));
    dock_->setOn(services_.defaults.boolValue(key(hideDockIconKey), false));
}
