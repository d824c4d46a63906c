#pragma once

#include <memory>
#include <set>
#include <string>

#include "CoreFixture.h"
#include "core/headlines/SectorThread.h"
#include "core/web/PolitenessGate.h"

// One copy of the program on the shared store: its own connections, lists, phrase sector and gate.
struct CDeskCopy
{
    CDeskCopy(const CCoreFixture& first, const std::string& quoteHost, const std::string& phraseSector)
        : core(CCoreFixture::CSameStore{first})
    {
        core.settings.quoteHost = quoteHost;
        core.settings.leaseSeconds = 3; // short, so that a stopped copy's addresses are taken over soon
        core.profile.strings[{"Notification", "Sector"}] = phraseSector;
        // Each address once an hour: what a second request shows is a second copy asking.
        CGateRules rules;
        rules.loopbackSameUrlIntervalMs = 3600000;
        gate = MakeSystemGate(core.log, rules);
        core.context.gate = gate.get();
        core.context.shareStore = true;
    }
    static std::multiset<std::string> Headlines(const CFakeList& list)
    {
        std::multiset<std::string> headlines;
        for (const CListRow& row : list.rows) {
            headlines.insert(row.symbol + " " + row.headline);
        }
        return headlines;
    }

    CCoreFixture core;
    std::unique_ptr<CPolitenessGate> gate;
    CHeadlineCounters counters;
    CSectorThread job{core.context, counters};
};
