#pragma once

#include "storage/DatabaseError.h"
#include "storage/LocalTranscription.h"

#include <expected>

class LocalStorageManager;
class LocalTranscriptionDatabase;

// Stores one finished transcription as a history row. A recording that lies outside the recordings folder
// (the recorder's temporary file) is copied into a folder of its own there first; when it cannot be kept,
// the row is stored without audio rather than pointing at a file that will be overwritten. Blocks on the
// disk and the database: run it off the GUI thread.
namespace TranscriptionHistoryWriter {

std::expected<void, DatabaseError> save(LocalTranscription record, LocalStorageManager& storage,
                                        LocalTranscriptionDatabase& database);

} // namespace TranscriptionHistoryWriter
