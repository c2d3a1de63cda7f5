/*
 * Keeps the process-wide count of decoded pixel bytes under one limit. reserve adds a bitmap's
 * bytes under the mutex or logs a refusal, and each Reservation subtracts its bytes once, when
 * released, moved over or destroyed.
 */
#include "ui/DecodedImageBudget.h"

#include "base/Log.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ui {

DecodedImageBudget& DecodedImageBudget::process()
{
    // Never destroyed: images freed while the process ends still give their bytes back here.
    static auto* budget = new DecodedImageBudget(decodedImageBudgetBytes);
    return *budget;
}

std::uint64_t DecodedImageBudget::bytesFor(int pixelWidth, int pixelHeight)
{
    // Negative sizes count as zero, and widening to 64 bits first gives 6000 x 6000 as 144,000,000
    // bytes without int overflow.
    return std::uint64_t(std::max(pixelWidth, 0)) * std::uint64_t(std::max(pixelHeight, 0)) * 4;
}

std::uint64_t DecodedImageBudget::bytesInUse() const
{
    std::lock_guard lock(m_mutex);
    return m_inUse;
}

static std::string megabytes(std::uint64_t bytes)
{
    // Rounds up to whole mebibytes, so one byte reads as 1 MB.
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

std::optional<DecodedImageBudget::Reservation> DecodedImageBudget::reserve(int pixelWidth, int pixelHeight, std::string_view what)
{
    const std::uint64_t bytes = bytesFor(pixelWidth, pixelHeight);
    std::uint64_t inUse;
    {
        std::lock_guard lock(m_mutex);
        inUse = m_inUse;
        // Testing bytes <= limit first keeps limit - bytes from wrapping, and comparing inUse
        // against that difference avoids overflowing inUse + bytes.
        if (bytes <= m_limit && inUse <= m_limit - bytes) {
            m_inUse += bytes;
            return Reservation(this, bytes);
        }
    }
    // The message is built and logged outside the lock, using the in-use count read under it.
    base::log("image refused: " + std::to_string(pixelWidth) + " x " + std::to_string(pixelHeight) + " pixels (" + megabytes(bytes) + ") would pass the decoded-image budget of " + megabytes(m_limit) + " (" + megabytes(inUse) + " in use): " + std::string(what));
    return std::nullopt;
}

// The moved-from reservation is left empty, so its destructor gives nothing back a second time.
DecodedImageBudget::Reservation::Reservation(Reservation&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_bytes(std::exchange(other.m_bytes, 0))
{
}

DecodedImageBudget::Reservation& DecodedImageBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

DecodedImageBudget::Reservation::~Reservation()
{
    release();
}

void DecodedImageBudget::Reservation::release()
{
    // An empty or already released reservation returns here, so release may run more than once.
    if (!m_budget)
        return;
    std::lock_guard lock(m_budget->m_mutex);
    m_budget->m_inUse -= m_bytes;
    m_budget = nullptr;
    m_bytes = 0;
}

} // namespace ui
