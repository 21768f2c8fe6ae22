#pragma once

#include "core/DomainError.h"

#include <optional>

// Where one model's download stands.
struct DownloadState {
    enum class Kind { idle, downloading, processing, completed, failed };

    Kind kind = Kind::idle;
    double progress = 0.0;            // fraction of bytes received, while downloading
    std::optional<DomainError> error; // why the last attempt failed

    static DownloadState of(Kind kind) { return {kind, 0.0, std::nullopt}; }
    static DownloadState downloading(double progress) { return {Kind::downloading, progress, std::nullopt}; }
    static DownloadState failed(DomainError error) { return {Kind::failed, 0.0, std::move(error)}; }

    bool operator==(const DownloadState&) const = default;
};
