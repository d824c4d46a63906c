/*
 * Turns a failed name lookup into a message and job code 0; other outcomes return false and change
 * nothing.
 */
#include "core/app/NoConnection.h"

#include "core/app/Job.h"
#include "core/app/JobCodes.h"
#include "core/ports/IPrompter.h"

bool StopJobWhenOffline(const CFetchResult& result, IPrompter& prompter, IJobControl& jobs)
{
    if (result.outcome != EFetchOutcome::ResolveFailed) {
        return false;
    }
    prompter.Message("Cannot connect to the internet.\nTry again later", EPromptIcon::Stop);
    jobs.SetJobCode(kJobNone);
    return true;
}
