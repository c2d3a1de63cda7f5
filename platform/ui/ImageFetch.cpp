#include "ui/ImageFetch.h"

#include "base/HttpClient.h"
#include "base/RunLoop.h"

#include <algorithm>
#include <cctype>

namespace ui {

bool ImageFetch::isFetchableAddress(const std::string& address)
{
    auto colon = address.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = address.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https" || scheme == "data";
}

ImageFetchResult ImageFetch::fetch(const std::string& address, const ImageFetchLimits& limits)
{
    using Status = ImageFetchResult::Status;
    ImageFetchResult result;
    if (!isFetchableAddress(address)) {
        result.status = Status::UnsupportedAddress;
        result.message = "only http, https and data: addresses are read";
        return result;
    }
    auto outcome = base::HttpClient::readDataAtURL(address, limits.timeout, limits.maximumBytes);
    if (auto* error = std::get_if<base::HTTPError>(&outcome)) {
        switch (error->kind) {
        case base::HTTPError::Kind::InvalidURL:
            result.status = Status::UnsupportedAddress;
            break;
        case base::HTTPError::Kind::TimedOut:
            result.status = Status::TimedOut;
            break;
        case base::HTTPError::Kind::TooLarge:
            result.status = Status::TooLarge;
            break;
        default:
            result.status = Status::Failed;
            break;
        }
        result.message = error->message;
        return result;
    }
    result.data = std::get<base::HttpClient::Body>(std::move(outcome));
    if (auto* decoder = ImageDecoder::current()) {
        if (auto size = decoder->declaredPixelSize(result.data); size && !ImageDecoder::standardLimits().allows(size->width, size->height)) {
            result.status = Status::TooManyPixels;
            result.message = "declared size " + std::to_string(size->width) + " x " + std::to_string(size->height) + " is above the limit";
            return result;
        }
    }
    result.image = Image::imageWithData(result.data);
    result.status = result.image ? Status::Fetched : Status::NotAnImage;
    if (!result.image)
        result.message = "the bytes make no image";
    return result;
}

void ImageFetch::fetch(const std::string& address, Completion completion, const ImageFetchLimits& limits)
{
    base::GlobalQueue::async([address, limits, completion = std::move(completion)]() mutable {
        auto result = std::make_shared<ImageFetchResult>(fetch(address, limits));
        base::MainQueue::async([result, completion = std::move(completion)] {
            if (completion)
                completion(std::move(*result));
        });
    });
}

} // namespace ui
