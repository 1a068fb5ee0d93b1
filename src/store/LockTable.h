#pragma once

#include "store/PlatformFile.h"

#include <cstdint>
#include <map>
#include <utility>

namespace lumo::store {

// Counted byte-range locks of one open file: locking a range already held only raises its count,
// and the range is released when the count returns to 0. A lock that meets another's lock is
// retried after a pause of 20 to 39 ms for as long as the wait limit allows (0: fail at once).
class LockTable
{
public:
    // Exclusive: no other open file may hold any lock on the range; shared: others may share it.
    int lock(PlatformFile& file, std::uint64_t offset, std::uint64_t length, int waitMs,
             bool exclusive = true);
    int unlock(PlatformFile& file, std::uint64_t offset, std::uint64_t length);
    bool isHeld(std::uint64_t offset, std::uint64_t length) const;
    bool empty() const { return m_counts.empty(); }
    void clear() { m_counts.clear(); }

private:
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> m_counts;
};

// A lock released when it goes out of scope; empty when no lock had to be taken.
class ScopedLock
{
public:
    ScopedLock() = default;
    ScopedLock(LockTable* table, PlatformFile* file, std::uint64_t offset, std::uint64_t length)
        : m_table(table), m_file(file), m_offset(offset), m_length(length)
    {
    }
    ScopedLock(ScopedLock&& other) noexcept { *this = std::move(other); }
    ScopedLock& operator=(ScopedLock&& other) noexcept
    {
        if (this != &other) {
            release();
            m_table = std::exchange(other.m_table, nullptr);
            m_file = other.m_file;
            m_offset = other.m_offset;
            m_length = other.m_length;
        }
        return *this;
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ~ScopedLock() { release(); }

    void release()
    {
        if (m_table) m_table->unlock(*m_file, m_offset, m_length);
        m_table = nullptr;
    }

private:
    LockTable* m_table = nullptr;
    PlatformFile* m_file = nullptr;
    std::uint64_t m_offset = 0;
    std::uint64_t m_length = 0;
};

} // namespace lumo::store
