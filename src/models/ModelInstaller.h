#pragma once

#include "core/DomainError.h"
#include "models/WhisperModel.h"

#include <QString>

#include <expected>

// Puts a downloaded model file in place inside the models folder. Runs off the GUI thread.
namespace ModelInstaller {

constexpr const char* errorDomain = "ModelDownloader";

// True for an archive download: an address ending in ".zip", or a Parakeet model.
bool isArchive(const WhisperModel& model);

// A plain ggml file is moved to destination. An archive is unpacked next to it and its content becomes the
// folder destination (one top-level folder is renamed, loose entries are gathered). A Parakeet download
// that is a plain file rather than a zip becomes that folder's only file. stableFile lies in the models
// folder and is gone afterwards, whatever the outcome.
std::expected<void, DomainError> processDownloadedFile(const QString& stableFile, const QString& destination,
                                                       const WhisperModel& model);

// A name that stays inside its folder: not empty, no separators, not "." or "..".
bool isPlainFileName(const QString& name);

// Copies a file into place through a hidden partial copy beside it, so a half copy is never taken for the
// model; whatever stood at destination is replaced. False when anything failed (nothing is left behind).
bool copyIntoPlace(const QString& source, const QString& destination);

// Removes a file or folder tree at path; true when nothing is left there.
bool removePath(const QString& path);

} // namespace ModelInstaller
