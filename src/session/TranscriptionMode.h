#pragma once

// The road a recording takes, chosen when it starts.
enum class TranscriptionMode { cloud, local };
