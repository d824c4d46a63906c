#pragma once

#include <cstdint>

// A cooperative job: Step does one bounded piece of work and returns.
class CJob
{
public:
    virtual ~CJob() = default;
    virtual void Step() = 0;
    virtual int State() const = 0;
    // Up to steps steps, with the result of as many Step calls; answers how many it counts as taken. A job whose
    // steps are a few nanoseconds each takes a run of them at once.
    virtual int StepRun(int /*steps*/)
    {
        Step();
        return 1;
    }
    // True while the job sits in a request state whose transfer has not ended; the idle driver sleeps then.
    virtual bool WaitingForTransfer() const = 0;
    // Milliseconds from now until the job has work again, while every request it could make must wait (a
    // host's interval, a pause, a back-off); 0 when it can step now. The idle driver sleeps that long.
    virtual std::int64_t SleepMs() const { return 0; }
    // Run was given: a job that reads its settings at each Run reads them again before its next request.
    virtual void OnRun() {}
    // Stop was given: nothing the job has not sent yet leaves while it is stopped.
    virtual void OnStop() {}
};

// A directory job is idle in state 0 and is started by its button.
class CDirectoryJob : public CJob
{
public:
    // Sets state 1 when idle and returns true; a run under way is left alone (false).
    virtual bool Start() = 0;
};

// The job code as the jobs and the page fetch see it.
class IJobControl
{
public:
    virtual ~IJobControl() = default;
    virtual int JobCode() const = 0;
    virtual void SetJobCode(int code) = 0;
};
