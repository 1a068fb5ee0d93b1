#include "store/LockTable.h"

#include "store/ErrorCode.h"

#include <chrono>
#include <random>
#include <thread>

namespace lumo::store {

int LockTable::lock(PlatformFile& file, std::uint64_t offset, std::uint64_t length, int waitMs,
                    bool exclusive)
{
    const auto key = std::make_pair(offset, length);
    if (auto it = m_counts.find(key); it != m_counts.end()) {
        ++it->second;
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    thread_local std::minstd_rand pause(std::random_device{}());
    for (;;) {
        const int rc = file.tryLock(offset, length, exclusive);
        if (rc == 0) {
            m_counts[key] = 1;
            return 0;
        }
        if (rc != err::LockViolation && rc != err::SharingViolation) return rc;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= std::chrono::milliseconds(waitMs)) return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + pause() % 20));
    }
}

int LockTable::unlock(PlatformFile& file, std::uint64_t offset, std::uint64_t length)
{
    auto it = m_counts.find(std::make_pair(offset, length));
    if (it == m_counts.end()) return err::UnlockFailed;
    if (--it->second > 0) return 0;
    m_counts.erase(it);
    return file.unlock(offset, length);
}

bool LockTable::isHeld(std::uint64_t offset, std::uint64_t length) const
{
    return m_counts.contains(std::make_pair(offset, length));
}

} // namespace lumo::store
