#pragma once

// A cooperative job: Step does one bounded piece of work and returns.
class CJob
{
public:
    virtual ~CJob() = default;
    virtual void Step() = 0;
    virtual int State() const = 0;
    // True while the job sits in a request state whose transfer has not ended; the idle driver sleeps then.
    virtual bool WaitingForTransfer() const = 0;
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
