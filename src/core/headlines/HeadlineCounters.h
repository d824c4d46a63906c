#pragma once

// Counters that outlive any one run of the headline job: they start at 0 with the program and are never
// reset while it runs. The application owns one set and hands it to the job.
struct CHeadlineCounters
{
    int pagesRead = 0;
    // One marker-colour counter per headline list.
    int mainColour = 0;
    int customColour = 0;
    int notifyColour = 0;
};
