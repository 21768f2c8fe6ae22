#include "cloud/APIService.h"
#include "platform/SharedInstance.h"

APIService& APIService::shared() {
    return SharedInstance<APIService>::get("APIService");
}

QFuture<APIService::ProfileResult> APIService::getUserProfile() const {
    return QtFuture::makeReadyFuture(
        ProfileResult(std::unexpected(APIError{APIError::Kind::unknownError, {}, 0})));
}
