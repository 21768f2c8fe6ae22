/*
 * Checks the display names of language codes, which follow the default QLocale in force at the
 * time of the call, and the list of common codes.
 */
#include "core/Languages.h"

#include <QLocale>

#include <gtest/gtest.h>

// Language names follow the user's language; a code with no language keeps its code.
TEST(Languages, NamesAreInTheUsersLanguage) {
    // The default locale belongs to the whole process, so it is put back after the loop; otherwise
    // later tests would run in German.
    const QLocale before;
    struct Case {
        const char* locale;
        const char* code;
        const char* name;
    };
    for (const Case& c :
         {Case{"en_US", "fr", "French"}, Case{"de_DE", "fr", "Französisch"}, Case{"de_DE", "de", "Deutsch"},
          Case{"fr_FR", "de", "Allemand"}, Case{"de_DE", "xx", "xx"}}) {
        QLocale::setDefault(QLocale(c.locale));
        EXPECT_EQ(Languages::name(c.code), QString::fromUtf8(c.name)) << c.locale << " " << c.code;
    }
    QLocale::setDefault(before);
    EXPECT_EQ(Languages::commonCodes().size(), 20);
    EXPECT_EQ(Languages::commonCodes().first(), "en");
}
