#pragma once

#include "store/OleDate.h"

namespace lumo::data {

// Today's date and time as a day count. The program reads the system clock; tests, the command
// line and the benchmarks fix the day.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

class SystemClock : public Clock
{
public:
    double now() const override { return store::ole::now(); }
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(double days) : m_days(days) {}
    double now() const override { return m_days; }

private:
    double m_days;
};

} // namespace lumo::data
