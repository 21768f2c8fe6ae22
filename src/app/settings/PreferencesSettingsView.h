#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class HotkeyRegistrar;
class Pasteboard;
class QComboBox;
class SettingsToggle;
class UserDefaults;

// The Preferences page: the five smartkeys' shortcuts, the secondary language and three output switches.
// Every control writes its key at once; the taskbar switch also applies itself at once.
class PreferencesSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr auto secondaryLanguageKey = "localTranscription.secondaryLanguage";
    static constexpr auto alsoKeepOnClipboardKey = "alsoKeepOnClipboard";
    static constexpr auto cleanUpDictationKey = "cleanUpDictation";
    static constexpr auto hideDockIconKey = "hideDockIcon";

    struct Services {
        UserDefaults& defaults;
        HotkeyRegistrar& hotkeys;
        Pasteboard& pasteboard; // where a copy button puts the compositor's lines
        std::function<void()> applyDockIconVisibility;
    };

    explicit PreferencesSettingsView(Services services, QWidget* parent = nullptr);

    QComboBox* languagePicker() const { return language_; }
    SettingsToggle* dockToggle() const { return dock_; }

private:
    void refresh();
    QWidget* compositorBindings(QWidget* parent);
    QWidget* gnomeShortcut(QWidget* parent);

    Services services_;
    QComboBox* language_;
    SettingsToggle* clipboard_;
    SettingsToggle* cleanUp_;
    SettingsToggle* dock_;
};
