/*
 * Supplies the sidebar order, the title and symbol name of each page, and the one-time hand-over
 * of a page requested through UserDefaults. title and symbol are parallel switches, so a new page
 * needs a case in both as well as an entry in the RawValues table.
 */
#include "settings/SettingsTab.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>

namespace SettingsTabs {

// Two of the eight pages are left out, so a page returned by takePending may have no row in this
// list to select.
QList<SettingsTab> sidebarTabs() {
    return {SettingsTab::models,      SettingsTab::providers,      SettingsTab::settings,
            SettingsTab::preferences, SettingsTab::privacyStorage, SettingsTab::updates};
}

// Titles are not derived from the enumerators: settings shows as "Audio" and vocabulary as
// "Snippets". The translation is looked up on every call.
QString title(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::models:
        return QCoreApplication::translate("SettingsTab", "Models");
    case SettingsTab::providers:
        return QCoreApplication::translate("SettingsTab", "Providers");
    case SettingsTab::vocabulary:
        return QCoreApplication::translate("SettingsTab", "Snippets");
    case SettingsTab::dictionary:
        return QCoreApplication::translate("SettingsTab", "Dictionary");
    case SettingsTab::settings:
        return QCoreApplication::translate("SettingsTab", "Audio");
    case SettingsTab::preferences:
        return QCoreApplication::translate("SettingsTab", "Preferences");
    case SettingsTab::privacyStorage:
        return QCoreApplication::translate("SettingsTab", "Privacy & Storage");
    case SettingsTab::updates:
        return QCoreApplication::translate("SettingsTab", "Check Updates");
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets compilers
    // warn about a missing case.
    return {};
}

QString symbol(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::models:
        return QStringLiteral("square.3.layers.3d.top.filled");
    case SettingsTab::providers:
        return QStringLiteral("network");
    case SettingsTab::vocabulary:
        return QStringLiteral("arrow.left.arrow.right");
    case SettingsTab::dictionary:
        return QStringLiteral("book.closed");
    case SettingsTab::settings:
        return QStringLiteral("waveform.badge.microphone");
    case SettingsTab::preferences:
        return QStringLiteral("slider.horizontal.3");
    case SettingsTab::privacyStorage:
        return QStringLiteral("lock.shield");
    case SettingsTab::updates:
        return QStringLiteral("arrow.triangle.2.circlepath");
    }
    return {};
}

std::optional<SettingsTab> takePending(UserDefaults& defaults) {
    const QString pending = defaults.stringValue(QString::fromLatin1(pendingKey));
    if (pending.isEmpty())
        return std::nullopt;
    // Emptied before the name is looked up, so a name that matches no page is used up too and does
    // not come back on the next call.
    defaults.setValue(QString::fromLatin1(pendingKey), QString());
    return fromRawValue<SettingsTab>(pending);
}

} // namespace SettingsTabs
