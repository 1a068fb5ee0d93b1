#pragma once

#include "store/FileFormat.h"
#include "store/PlatformFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace lumo::test {

// Another process in the middle of a change: it holds the whole file's lock for a while. Locks
// belong to the handle, so a thread with a handle of its own stands in for the process. Started
// with std::thread(holdWholeFile, path, howLong); give it a moment to take the lock.
inline void holdWholeFile(const std::string& path, std::chrono::milliseconds howLong)
{
    store::PlatformFile other;
    ASSERT_EQ(other.open(path, store::PlatformFile::Mode::ReadWrite), 0);
    ASSERT_EQ(other.tryLock(0, store::format::kWholeFileLength), 0);
    std::this_thread::sleep_for(howLong);
}

} // namespace lumo::test
