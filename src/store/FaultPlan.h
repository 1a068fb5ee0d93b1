#pragma once

#include <cstdint>

namespace lumo::store {

// A test seam of the file layer: makes one chosen change to the file system fail, or stops all
// I/O there as if the process had died. The changes counted, in the order they happen, are every
// write, sync, truncation, rename and removal made through PlatformFile and its free functions.
struct FaultPlan
{
    enum class Effect
    {
        Fail,  // the chosen change fails with `error`; later I/O goes on as usual
        Crash, // the chosen change is cut short (a write lands half) and every later I/O fails
    };

    int failAt = 0; // 1-based number of the change that fails; 0 = none
    Effect effect = Effect::Fail;
    int error = -11; // a store error code: err::HardwareFault (EIO) or err::DiskFull (ENOSPC)

    int changes = 0;      // changes seen so far
    bool crashed = false; // a crash happened: the "process" does no more I/O
};

// Installs a plan for the whole process (nullptr: none). Tests only; not thread-safe.
void setFaultPlan(FaultPlan* plan);

namespace fault {
// What the file layer asks before a change: 0 to go on, or the error to fail with. *partial is set
// when the change should happen only in part (a crash in the middle of a write).
int beforeChange(bool* partial = nullptr);
// What the file layer asks before any other I/O (open, read, size, lock): the error after a crash.
int beforeIo();
} // namespace fault

} // namespace lumo::store
