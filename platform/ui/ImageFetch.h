#pragma once

// Fetches an image named by an address that outside content chose (the source of an element
// under a long press, an image to save): only http, https and data: addresses are read, never
// a file or any other scheme; the body is capped; the image's declared size is checked against
// the standard limits before a pixel is decoded; the whole fetch is bounded in time.
#include "ui/Image.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct ImageFetchLimits {
    size_t maximumBytes { 16 << 20 };
    double timeout { 10 }; // seconds, for the whole transfer
    // When set, the image is decoded no larger than it can be drawn within this many points at
    // the screen's scale (its proportions kept): fewer pixels for what only needs to be looked at.
    std::optional<Size> drawnSize;
};

struct ImageFetchResult {
    enum class Status {
        Fetched,
        UnsupportedAddress, // not http, https or data:, or a malformed data: address
        Failed, // network error, status outside 200 to 299
        TimedOut,
        TooLarge, // the body is above the byte cap
        TooManyPixels, // the declared size is above the standard limits
        NotAnImage, // the bytes decode to no image
    };
    Status status { Status::Failed };
    std::vector<std::uint8_t> data; // the bytes read, also when they make no image
    std::shared_ptr<Image> image; // set exactly when the status is Fetched
    std::string message; // why it failed, for a log line
};

// A fetch under way. Cancelled, its completion never runs and its transfer ends early.
class ImageFetchTask {
public:
    void cancel() { m_cancelled->store(true); }
    bool isCancelled() const { return m_cancelled->load(); }
    std::shared_ptr<const std::atomic<bool>> flag() const { return m_cancelled; }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled { std::make_shared<std::atomic<bool>>(false) };
};

class ImageFetch {
public:
    using Completion = std::function<void(ImageFetchResult)>;

    // Reads and decodes at once, on the calling thread, and waits at most the limits' time-out:
    // for workers only, never for the main thread.
    static ImageFetchResult fetch(const std::string& address, const ImageFetchLimits& = {});
    // The same without blocking the caller: the transfer runs on the transport's worker and the
    // bytes are decoded on another (within the decoded-image budget); the completion runs on the
    // main queue, unless the task was cancelled first.
    static std::shared_ptr<ImageFetchTask> fetch(const std::string& address, Completion, const ImageFetchLimits& = {});

    // Whether the address is of a kind the fetch reads (http, https, data:).
    static bool isFetchableAddress(const std::string& address);
};

} // namespace ui
