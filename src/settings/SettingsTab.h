#pragma once

#include "core/RawValue.h"

#include <QList>
#include <QString>

#include <optional>

class UserDefaults;

// The pages of the settings window. The raw value is what other screens store under "pendingSettingsTab"
// to have a page opened; privacyStorage's is "permissions".
enum class SettingsTab {
    models,
    providers,
    vocabulary,
    dictionary,
    settings,
    preferences,
    privacyStorage,
    updates
};

template <> struct RawValues<SettingsTab> {
    static constexpr std::array<std::pair<SettingsTab, const char*>, 8> table{{
        {SettingsTab::models, "models"},
        {SettingsTab::providers, "providers"},
        {SettingsTab::vocabulary, "vocabulary"},
        {SettingsTab::dictionary, "dictionary"},
        {SettingsTab::settings, "settings"},
        {SettingsTab::preferences, "preferences"},
        {SettingsTab::privacyStorage, "permissions"},
        {SettingsTab::updates, "updates"},
    }};
};

namespace SettingsTabs {

inline constexpr const char* pendingKey = "pendingSettingsTab";

// The sidebar rows, in order; Snippets and Dictionary open only when asked for.
QList<SettingsTab> sidebarTabs();
QString title(SettingsTab tab);
QString symbol(SettingsTab tab);

// Takes the page another screen asked for: nothing while the key is empty (and nothing is written);
// otherwise the key is emptied and the page it names, if any, comes back.
std::optional<SettingsTab> takePending(UserDefaults& defaults);

} // namespace SettingsTabs
