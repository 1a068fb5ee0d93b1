/*
 * Uses the given clock or else the core's own system clock, and builds the main files on the
 * shared store.
 */
#include "app/Core.h"

namespace lumo::app {

Core::Core(std::string runDir, data::Prompter& prompter, const data::Clock* clock)
    : m_runDir(std::move(runDir)), m_prompter(prompter), m_clock(clock ? *clock : m_systemClock),
      m_files(m_store, m_runDir, m_prompter)
{
}

} // namespace lumo::app
