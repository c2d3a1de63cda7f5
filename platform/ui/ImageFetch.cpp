/*
 * Carries an image fetch from address check through read to decode, either blocking or
 * asynchronously. Both forms refuse any address that is not http, https or data:. They then read
 * through base::HttpClient under the limits' time-out and byte cap, map a transport error to a
 * status, and pass the bytes to a decode step that checks the header's declared size first. The
 * asynchronous form carries one shared task through every hop and checks its cancel flag at each
 * stage, so a cancelled fetch stops and never reports.
 */
#include "ui/ImageFetch.h"

#include "base/HttpClient.h"
#include "base/RunLoop.h"
#include "base/URL.h"

#include <algorithm>
#include <cctype>

namespace ui {

bool ImageFetch::isFetchableAddress(const std::string& address)
{
    const std::string scheme = base::URL::schemeOf(address);
    return base::URL::isWebScheme(scheme) || scheme == "data";
}

namespace {

    using Status = ImageFetchResult::Status;

    ImageFetchResult failedRead(const base::HTTPError& error)
    {
        ImageFetchResult result;
        // Only three transport error kinds have a status of their own. Every other kind becomes
        // Failed, with the transport's message kept.
        switch (error.kind) {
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
        result.message = error.message;
        return result;
    }

    ImageFetchResult unsupportedAddress()
    {
        ImageFetchResult result;
        result.status = Status::UnsupportedAddress;
        result.message = "only http, https and data: addresses are read";
        return result;
    }

    // The bytes read, made an image: the declared size is checked before any pixel is decoded.
    ImageFetchResult decoded(std::vector<std::uint8_t> data, const ImageFetchLimits& limits)
    {
        ImageFetchResult result;
        result.data = std::move(data);
        // With no decoder installed, or a header it cannot read, this early check is skipped and
        // decoding goes ahead.
        if (auto* decoder = ImageDecoder::current()) {
            // A 30000 by 30000 header fails the 8192 side limit here, so the bytes are kept in the
            // result but nothing is decoded.
            if (auto size = decoder->declaredPixelSize(result.data); size && !ImageDecoder::standardLimits().allows(size->width, size->height)) {
                result.status = Status::TooManyPixels;
                result.message = "declared size " + std::to_string(size->width) + " x " + std::to_string(size->height) + " is above the limit";
                return result;
            }
        }
        // Fetched bytes carry no scale suffix, so they are decoded at scale 1.
        result.image = limits.drawnSize ? Image::imageWithData(result.data, 1, *limits.drawnSize) : Image::imageWithData(result.data);
        result.status = result.image ? Status::Fetched : Status::NotAnImage;
        if (!result.image)
            result.message = "the bytes make no image";
        return result;
    }

} // namespace

ImageFetchResult ImageFetch::fetch(const std::string& address, const ImageFetchLimits& limits)
{
    if (!isFetchableAddress(address))
        return unsupportedAddress();
    auto outcome = base::HttpClient::readDataAtURL(address, limits.timeout, limits.maximumBytes);
    if (auto* error = std::get_if<base::HTTPError>(&outcome))
        return failedRead(*error);
    // Only a body can remain once the error case has returned above.
    return decoded(std::get<base::HttpClient::Body>(std::move(outcome)), limits);
}

std::shared_ptr<ImageFetchTask> ImageFetch::fetch(const std::string& address, Completion completion, const ImageFetchLimits& limits)
{
    auto task = std::make_shared<ImageFetchTask>();
    // Every path reports through finish, which drops the result once the task is cancelled.
    auto finish = [task, completion = std::move(completion)](ImageFetchResult result) {
        if (!task->isCancelled() && completion)
            completion(std::move(result));
    };
    if (!isFetchableAddress(address)) {
        // A refused address is still reported on a later turn of the main queue, never before
        // fetch returns.
        base::MainQueue::async([finish = std::move(finish)] { finish(unsupportedAddress()); });
        return task;
    }
    base::HttpClient::readDataAtURL(
        address, limits.timeout, limits.maximumBytes, [task, limits, finish = std::move(finish)](base::HttpClient::DataOutcome outcome) mutable {
            // A fetch cancelled during the transfer stops here, before any decoding.
            if (task->isCancelled())
                return;
            if (auto* error = std::get_if<base::HTTPError>(&outcome)) {
                finish(failedRead(*error));
                return;
            }
            // Decoding a large image takes a while: not on the main thread.
            base::GlobalQueue::async([task, limits, data = std::get<base::HttpClient::Body>(std::move(outcome)), finish = std::move(finish)]() mutable {
                if (task->isCancelled())
                    return;
                // The shared pointer lets the main-queue block carry the result without copying
                // its bytes.
                auto result = std::make_shared<ImageFetchResult>(decoded(std::move(data), limits));
                base::MainQueue::async([result, finish = std::move(finish)] { finish(std::move(*result)); });
            });
        },
        task->flag());
    return task;
}

} // namespace ui
