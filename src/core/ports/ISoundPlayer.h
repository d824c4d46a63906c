#pragma once

#include <string>

// Sounds by file name ("Down.wav", "Notify.wav").
class ISoundPlayer
{
public:
    virtual ~ISoundPlayer() = default;
    // Stops the sound playing and starts this one at once.
    virtual void PlayAsync(const std::string& name) = 0;
    // Queues the sound after those already queued. No job is stepped until the queue has played out.
    virtual void PlaySync(const std::string& name) = 0;
    virtual bool SyncPending() const = 0;
};
