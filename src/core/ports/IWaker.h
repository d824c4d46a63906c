#pragma once

// Tells the idle driver that there is work again. Safe to call from any thread.
class IWaker
{
public:
    virtual ~IWaker() = default;
    virtual void Wake() = 0;
};
