#pragma once

// The one budget for decoded image pixels in the whole process. A compressed image is small on
// disk and large in memory (a 6000 x 6000 PNG of one colour is a few kilobytes and 144 MB
// decoded), so a limit per image is not enough: every decoder asks here before it allocates a
// bitmap, holds the reservation as long as the bitmap lives, and gives up the image (logged, one
// line) when it would pass the budget. A refused image is an absent image.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace ui {

// Decoded pixels the process may hold at once, in bytes: room for a few screens of full-size
// pictures and a decode of the largest image the size limits allow, well under what a phone-sized
// app should take in all.
constexpr std::uint64_t decodedImageBudgetBytes = std::uint64_t(192) << 20;

class DecodedImageBudget {
public:
    static DecodedImageBudget& process();
    explicit DecodedImageBudget(std::uint64_t limit)
        : m_limit(limit)
    {
    }

    // Bytes held for one bitmap, given back when the reservation ends.
    class Reservation {
    public:
        Reservation(Reservation&&) noexcept;
        Reservation& operator=(Reservation&&) noexcept;
        ~Reservation();
        std::uint64_t bytes() const { return m_bytes; }

    private:
        friend class DecodedImageBudget;
        Reservation(DecodedImageBudget* budget, std::uint64_t bytes)
            : m_budget(budget)
            , m_bytes(bytes)
        {
        }
        void release();
        DecodedImageBudget* m_budget;
        std::uint64_t m_bytes;
    };

    // Room for a bitmap of that many four-byte pixels; nothing, and one line logged naming
    // `what`, when it would pass the budget.
    std::optional<Reservation> reserve(int pixelWidth, int pixelHeight, std::string_view what);
    static std::uint64_t bytesFor(int pixelWidth, int pixelHeight);

    std::uint64_t limit() const { return m_limit; }
    std::uint64_t bytesInUse() const;

private:
    const std::uint64_t m_limit;
    mutable std::mutex m_mutex;
    std::uint64_t m_inUse { 0 };
};

} // namespace ui
