#include "store/OpenRepair.h"

namespace lumo::store {
namespace {
RepairListener& listener()
{
    static RepairListener l;
    return l;
}
} // namespace

std::string OpenRepair::describe() const
{
    std::string text;
    if (bytesCut != 0)
        text = "the header counted " + std::to_string(recordsBefore) + " records; " +
               std::to_string(recordsAfter) + " whole ones were kept and " + std::to_string(bytesCut) +
               " bytes cut off the end";
    if (memoBlocksLost != 0)
        text += (text.empty() ? "" : "; ") + std::string("the memo file's header counted ") +
                std::to_string(memoBlocksLost) + " blocks more than the file holds";
    return text;
}

void setRepairListener(RepairListener l)
{
    listener() = std::move(l);
}

void reportRepair(const std::string& path, const OpenRepair& repair)
{
    if (repair.any() && listener()) listener()(path, repair);
}

} // namespace lumo::store
