#pragma once

#include "core/web/PageSession.h"

class IJobControl;
class IPrompter;

// A host name that cannot be resolved means the machine is not on the internet: the user is told, and
// the job code 0 stops the running job. Returns true when the fetch failed that way.
bool StopJobWhenOffline(const CFetchResult& result, IPrompter& prompter, IJobControl& jobs);
