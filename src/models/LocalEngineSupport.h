#pragma once

#include "core/DomainError.h"
#include "models/UnifiedModelArchitecture.h"

#include <functional>
#include <optional>

// Whether this system has an engine for the local models of an architecture. The engines sit above the
// catalogue, so the program's wiring installs the check; until then the engines built into every
// installation (whisper.cpp and the transducer) count as present and no other.
namespace LocalEngineSupport {

// Why no engine here runs the architecture's models; none when one does.
using Check = std::function<std::optional<DomainError>(UnifiedModelArchitecture)>;

std::optional<DomainError> missingEngine(UnifiedModelArchitecture architecture);
inline bool isSupported(UnifiedModelArchitecture architecture) {
    return !missingEngine(architecture);
}

// Any thread may ask; an empty check restores the default.
void setCheck(Check check);

} // namespace LocalEngineSupport
