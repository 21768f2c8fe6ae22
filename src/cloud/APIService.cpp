#include "cloud/APIService.h"

APIService& APIService::shared() {
    static APIService service;
    return service;
}

QFuture<APIService::ProfileResult> APIService::getUserProfile() const {
    return QtFuture::makeReadyFuture(
        ProfileResult(std::unexpected(APIError{APIError::Kind::unknownError, {}, 0})));
}
