/*
 * Assembles the help screen's links from compile-time settings, hanging the website pages on one
 * base address; without a website those links are empty, which hides their cards.
 */
#include "app/help/HelpView.h"

// The addresses are build settings; only this file sees them.
HelpLinks HelpLinks::fromBuild() {
    const QString website = QStringLiteral(CORVELLAN_WEBSITE_URL);
    const auto onWebsite = [&website](const char* path) {
        if (website.isEmpty())
            return QUrl();
        QString base = website;
        // Each path starts with a slash, so trailing ones on the base would double up.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return QUrl(base + QLatin1String(path));
    };
    return HelpLinks{
        .whatsNew = onWebsite("/hub/whats-new"),
        .contact = onWebsite("/contact"),
        .communityInvite = QUrl(QStringLiteral(CORVELLAN_COMMUNITY_INVITE_URL)),
        .socialProfile = QUrl(QStringLiteral(CORVELLAN_SOCIAL_PROFILE_URL)),
        .socialHandle = QStringLiteral(CORVELLAN_SOCIAL_HANDLE),
    };
}
