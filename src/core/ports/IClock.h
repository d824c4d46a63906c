/*
 * Supplies the current time through a replaceable interface, with one implementation reading the
 * system clock.
 */
#pragma once

#include <ctime>

class IClock
{
public:
    virtual ~IClock() = default;
    // Whole seconds since 1970.
    virtual std::time_t Now() const = 0;
};

class CSystemClock final : public IClock
{
public:
    std::time_t Now() const override { return std::time(nullptr); }
};
