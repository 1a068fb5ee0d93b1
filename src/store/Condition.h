#pragma once

#include "store/Value.h"

#include <functional>
#include <type_traits>

namespace lumo::store {

// A predicate the store evaluates once per record while it scans a file (find, sum). While it
// runs, RecordStore::readField reads the record under test. A constant logical value also serves.
class Condition
{
public:
    Condition(bool constant) : m_constant(constant) {}
    template <class F>
    requires(std::is_invocable_r_v<bool, F&> && !std::is_same_v<std::decay_t<F>, Condition> &&
             !std::is_same_v<std::decay_t<F>, bool>) Condition(F f)
        : m_test(std::move(f))
    {
    }

    bool operator()() const { return m_test ? m_test() : m_constant; }

private:
    bool m_constant = true;
    std::function<bool()> m_test;
};

// A per-record routine for sum; like a Condition, it reads the record under test. Its result
// must be a number.
using ValueExpression = std::function<Value()>;

} // namespace lumo::store
