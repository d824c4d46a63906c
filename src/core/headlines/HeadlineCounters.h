#pragma once

#include <string>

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

// The marker image of a row about to be added to a list: rows of one symbol in a row share a colour, and the
// counter cycles through the seven markers.
inline int NextMarkerImage(const std::string& symbol, std::string& lastSymbol, int& colourCounter)
{
    if (symbol != lastSymbol) {
        ++colourCounter;
        lastSymbol = symbol;
    }
    const int image = colourCounter % 7;
    if (colourCounter == 7) {
        colourCounter = 0;
    }
    return image;
}
