/*
 * Adds a translator to the application that answers a single lookup, "Meta" in Qt's shortcut
 * context, with "Super".
 */
#include "platform/KeyNames.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

class SuperKeyName final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (qstrcmp(context, "QShortcut") == 0 && qstrcmp(sourceText, "Meta") == 0)
            return QStringLiteral("Super");
        // A null string tells Qt that this translator has no answer, so the lookup goes on to the
        // other installed translators.
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

namespace KeyNames {

void install(QCoreApplication& app) {
    QCoreApplication::installTranslator(new SuperKeyName(&app));
}

} // namespace KeyNames
