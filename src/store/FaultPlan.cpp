#include "store/FaultPlan.h"

namespace lumo::store {
namespace {
FaultPlan* g_plan = nullptr;
} // namespace

void setFaultPlan(FaultPlan* plan)
{
    g_plan = plan;
}

namespace fault {

int beforeChange(bool* partial)
{
    if (partial) *partial = false;
    if (!g_plan) return 0;
    if (g_plan->crashed) return g_plan->error;
    if (++g_plan->changes != g_plan->failAt) return 0;
    if (g_plan->effect == FaultPlan::Effect::Crash) {
        g_plan->crashed = true;
        if (partial) *partial = true;
    }
    return g_plan->error;
}

int beforeIo()
{
    return g_plan && g_plan->crashed ? g_plan->error : 0;
}

} // namespace fault
} // namespace lumo::store
