#include "data/Patience.h"

#include "store/ErrorCode.h"

#include <random>
#include <thread>

namespace lumo::data {

bool isBusy(int storeError)
{
    return storeError == store::err::LockViolation || storeError == store::err::SharingViolation ||
           storeError == store::err::LockFailed;
}

void pauseBriefly()
{
    thread_local std::minstd_rand random(std::random_device{}());
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 15));
}

} // namespace lumo::data
