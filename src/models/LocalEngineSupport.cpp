/*
 * Answers from the check installed at run time or, while there is none, from a built-in rule that
 * turns down only qwenASR.
 */
#include "models/LocalEngineSupport.h"

#include <QMutex>

namespace LocalEngineSupport {

namespace {

QMutex mutex;
Check installed;

std::optional<DomainError> builtIn(UnifiedModelArchitecture architecture) {
    if (architecture != UnifiedModelArchitecture::qwenASR)
        return std::nullopt;
    return DomainError{QStringLiteral("LocalEngineSupport"), -1,
                       QStringLiteral("This model's speech engine is not available on this system.")};
}

} // namespace

std::optional<DomainError> missingEngine(UnifiedModelArchitecture architecture) {
    Check check;
    {
        // Copied under the lock but called after its release, so a check that itself calls
        // missingEngine() or setCheck() does not deadlock.
        QMutexLocker lock(&mutex);
        check = installed;
    }
    return check ? check(architecture) : builtIn(architecture);
}

void setCheck(Check check) {
    QMutexLocker lock(&mutex);
    installed = std::move(check);
}

} // namespace LocalEngineSupport
