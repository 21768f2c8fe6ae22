/*
 * Answers every profile request with an already finished future holding unknownError.
 */
#include "cloud/APIService.h"

QFuture<APIService::ProfileResult> APIService::getUserProfile() const {
    return QtFuture::makeReadyFuture(
        ProfileResult(std::unexpected(APIError{APIError::Kind::unknownError, {}, 0})));
}
