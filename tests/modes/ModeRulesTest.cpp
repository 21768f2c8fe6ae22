// The pure rules of modes: matching, spoken triggers, names, domains, titles and symbols.
#include "modes/ApplicationSearch.h"
#include "modes/ContextManager.h"
#include "modes/ModeDetailView.h"
#include "modes/ModeIcons.h"
#include "modes/ModeNavigationButton.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModesViewModel.h"

#include <gtest/gtest.h>

namespace {

// A trigger of nullopt means that none was set, which differs from a trigger that is set but
// blank; the trigger test uses both.
Mode named(const QString& name, QStringList apps = {}, QStringList websites = {},
           std::optional<QString> trigger = std::nullopt) {
    return Mode{.name = name, .prompt = "p", .apps = apps, .websites = websites, .voiceTrigger = trigger};
}

// Turns a missing match into the text "none", so that hits and misses fit into one table of
// strings.
QString matchName(const QList<Mode>& modes, const QString& app, const QString& website) {
    const auto found = ModesViewModel::findMatchingMode(modes, app, website);
    return found ? found->name : QString("none");
}

} // namespace

TEST(ModeRules, MatchingGoesBothWaysIgnoresCaseAndPrefersApplications) {
    // Site stands first, so the row with Firefox ESR and github.com shows that applications are
    // tried before websites across the whole list. Empty has blank entries, which every name would
    // contain if they were not passed over.
    const QList<Mode> modes = {named("Site", {}, {"github.com"}), named("Chrome", {"chrome"}),
                               named("Beta", {"Google Chrome Beta"}), named("Empty", {""}, {""}),
                               named("Browser", {"Firefox ESR"})};
    struct Case {
        QString app, website, expected;
    };
    const QList<Case> cases = {
        {"Google Chrome", "", "Chrome"},            // the name contains the entry
        {"Google Chrome Beta", "", "Chrome"},       // the first mode wins
        {"firefox", "", "Browser"},                 // the entry contains the name, in any case
        {"Firefox ESR", "github.com", "Browser"},   // an application beats an earlier website
        {"Text Editor", "github.com", "Site"},      // then the websites
        {"Text Editor", "gist.GitHub.com", "Site"}, // a host containing the entry
        {"", "", "none"},                           // nothing to match
        {"Text Editor", "", "none"},                // an empty entry never matches
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchName(modes, c.app, c.website), c.expected) << c.app.toStdString();
    // Here the application's name is the shorter one, and the entry contains it.
    EXPECT_EQ(matchName({named("Beta", {"Google Chrome Beta"})}, "Chrome", ""), "Beta");
    // The list order decides between an entry holding the name and one the name holds, and a name never
    // matches across two entries.
    const QList<Mode> split = {named("Long", {"Mail Client Pro"}), named("Short", {"mail"}),
                               named("Fire", {"fire"}), named("Fox", {"fox"})};
    // Long's entry contains "Mail Client" and Short's "mail" is contained in it. Both fit, so the
    // earlier mode wins.
    EXPECT_EQ(matchName(split, "Mail Client", ""), "Long");
    // "Mail Client Pro" and "My Mail" do not contain each other, so the search goes on to Short.
    EXPECT_EQ(matchName(split, "My Mail", ""), "Short");
    // The letters "refo" appear only where "fire" and "fox" meet, so a search over joined entries
    // would wrongly find them.
    EXPECT_EQ(matchName(split, "refo", ""), "none");
    EXPECT_EQ(matchName(split, "Firefox", ""), "Fire");
}

TEST(ModeRules, SpokenTriggerCutsOnlyTheTriggerAsAWholeWord) {
    // Email stands before the longer "email to", so list order and not length decides between
    // them. None, Blank and Blanks only have no usable trigger and must never be chosen.
    const QList<Mode> modes = {named("None"),
                               named("Blank", {}, {}, QString()),
                               named("Email", {}, {}, QString("Email")),
                               named("Email long", {}, {}, QString("email to")),
                               named("Formal", {}, {}, QString(" use formal ")),
                               named("Blanks only", {}, {}, QString("  "))};
    struct Case {
        QString text, mode, rest;
    };
    // In the first row the comma and blank after the trigger and the final full stop are removed,
    // while the comma inside the sentence stays.
    const QList<Case> cases = {
        {"email, hi Anna, see you Monday.", "Email", "hi Anna, see you Monday"},
        {"   EMAIL: hi", "Email", "hi"},     // leading blanks do not shift the cut
        {"email to Bob", "Email", "to Bob"}, // the earlier mode in the list wins
        {"emails to send", "", ""},          // not a whole word
        {"Use formal!", "Formal", ""},       // exactly the trigger, stored with blanks around it
        {"  ", "", ""},                      // a trigger of blanks is none
        {"Use formally", "", ""},
        {"hello email", "", ""},
    };
    for (const Case& c : cases) {
        const auto found = ModeProcessingService::detectVoiceTrigger(c.text, modes);
        // An empty mode name in the table means that no trigger was found. This sets a miss apart
        // from "Use formal!", which finds Formal and leaves an empty rest.
        EXPECT_EQ(found ? found->mode.name : QString(), c.mode) << c.text.toStdString();
        EXPECT_EQ(found ? found->rest : QString(), c.rest) << c.text.toStdString();
    }
    // The cut counts characters as the user does: a trigger ending in a decomposed accent loses it whole.
    const QString cafe = QString::fromUtf8("cafe\xCC\x81");
    // The trigger has four visible characters but five code units, as the accent follows its e as
    // a unit of its own. A cut after four would leave the accent at the start of the rest.
    const auto accented =
        ModeProcessingService::detectVoiceTrigger(cafe + ", list", {named("Cafe", {}, {}, cafe)});
    ASSERT_TRUE(accented.has_value());
    EXPECT_EQ(accented->rest, "list");
}

TEST(ModeRules, NextModeNumberFillsTheFirstGap) {
    const auto next = [](QStringList names) {
        QList<Mode> modes;
        for (const QString& name : names)
            modes << named(name);
        return ModesViewModel::nextModeNumber(modes);
    };
    // Numbering starts at 1 when there are no modes.
    EXPECT_EQ(next({}), 1);
    // 1 and 2 are taken, so the gap at 3 is used and not 5, the number after the highest.
    EXPECT_EQ(next({"Mode 1", "Mode 2", "Mode 4"}), 3);
    // None of these takes number 1: the word must be "Mode" in this case, followed by a single
    // blank and nothing but a number.
    EXPECT_EQ(next({"mode 1", "Mode 1 copy", "Mode  1", "Mode"}), 1);
    // "01" counts as 1 and "+2" as 2, while "-3" takes no number, so 3 is free.
    EXPECT_EQ(next({"Mode 01", "Mode +2", "Mode -3"}), 3);
}

TEST(ModeRules, WebsitesAreNormalisedToTheLowerCaseHost) {
    const QList<QPair<QString, QString>> cases = {
        {"HTTPS://WWW.GitHub.com/a/b?q=1", "github.com"},
        {"localhost:8080/x", "localhost:8080"},
        {"ftp://files.example.org/x", "ftp:"},
        {" https://www.x.com/a", " https:"},
        {"https://", ""},
        {"http://www.", ""},
        {"docs.example.org?x=1", "docs.example.org?x=1"},
    };
    for (const auto& [typed, domain] : cases)
        EXPECT_EQ(ModeDetailView::normalizeDomain(typed), domain) << typed.toStdString();
    EXPECT_EQ(FaviconService::host("https://www.github.com/path"), "github.com");
    // Unlike normalizeDomain, host does not change the case. The upper-case scheme is not
    // recognised, and the cut at the first slash leaves "HTTPS:".
    EXPECT_EQ(FaviconService::host("HTTPS://github.com"), "HTTPS:");
}

TEST(ModeRules, TheTitleGivesTheAddressHostBeforeAnyDomainShapedWord) {
    // In the first title notes.md comes earlier, yet the full address wins and keeps its port.
    // Without an address a word such as notes.md is taken, while v1.2 is not, although it has a
    // dot.
    const QList<QPair<QString, QString>> cases = {
        {"notes.md - https://example.com:8443/path — Firefox", "example.com:8443"},
        {"Pull requests · github.com — Mozilla Firefox", "github.com"},
        {"notes.md - Firefox ESR", "notes.md"},
        {"New Tab — Chromium", ""},
        {"v1.2 release", ""},
    };
    for (const auto& [title, host] : cases)
        EXPECT_EQ(ContextManager::hostFromTitle(title), host) << title.toStdString();
}

TEST(ModeRules, RowSymbolsFollowTheWholeLowerCaseName) {
    // Upper and lower case do not matter, but the name must match as a whole: a blank at the end
    // or a second word already gives the general symbol.
    const QList<QPair<QString, QString>> cases = {
        {"Voice", "waveform"},
        {"VOICE", "waveform"},
        {"voice ", "square.2.layers.3d.top.filled"},
        {"Voice memo", "square.2.layers.3d.top.filled"},
        {"default", "circle"},
        {"Message", "bubble.left"},
        {"", "square.2.layers.3d.top.filled"},
    };
    for (const auto& [name, symbol] : cases)
        EXPECT_EQ(ModeNavigationButton::iconName(name), symbol) << name.toStdString();
}

TEST(ModeRules, OnlyInstalledApplicationsAreOfferedTheUsualOnesFirstEachSorted) {
    // Files is listed twice and must be offered once; zsh Helper begins with a small letter, and
    // the list is in no order.
    const QStringList installed = {"Text Editor", "Zoom",       "Fonts", "Files",
                                   "Firefox ESR", "zsh Helper", "Files"};
    // The search ignores case: "zo" finds Zoom.
    EXPECT_EQ(ApplicationSearch::searchApplications("zo", installed), (QStringList{"Zoom"}));
    EXPECT_EQ(ApplicationSearch::searchApplications("F", installed),
              (QStringList{"Files", "Firefox ESR", "Fonts"}));
    // An empty search offers everything in two groups, each sorted by itself. The usual
    // applications end with Zoom, and the others then start again with Fonts.
    EXPECT_EQ(ApplicationSearch::searchApplications("", installed),
              (QStringList{"Files", "Firefox ESR", "Text Editor", "Zoom", "Fonts", "zsh Helper"}));
    // The usual applications are offered only if installed, so an empty list gives no suggestions.
    EXPECT_TRUE(ApplicationSearch::searchApplications("", {}).isEmpty());
}
