#include "core/Languages.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace Languages {

const QStringList& commonCodes() {
    static const QStringList codes{"en", "es", "fr", "de", "it", "pt", "nl", "ja", "zh", "ru",
                                   "ko", "hi", "ar", "tr", "pl", "uk", "sv", "fi", "da", "no"};
    return codes;
}

QString name(const QString& code) {
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    // Qt names languages in English only; the locale data of ICU names them in the user's language.
    const icu::Locale user(QLocale().bcp47Name().toLatin1().constData());
    icu::UnicodeString shown;
    icu::Locale(code.toLatin1().constData()).getDisplayLanguage(user, shown);
    QString text = QString(reinterpret_cast<const QChar*>(shown.getBuffer()), shown.length());
    // Without data for it ICU hands the code back.
    if (text.isEmpty() || text == code)
        text = QLocale::languageToString(language);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace Languages
