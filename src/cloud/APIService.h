#pragma once

#include "cloud/APIError.h"
#include "cloud/UserProfile.h"

#include <QFuture>

#include <expected>

// The gateway to the maker's account server. No profile endpoint is defined, so the request fails at once
// without any network traffic; the account session treats that as a failed fetch.
class APIService {
public:
    using ProfileResult = std::expected<UserProfile, APIError>;

    QFuture<ProfileResult> getUserProfile() const;
};
