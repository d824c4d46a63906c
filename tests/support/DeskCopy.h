#pragma once

#include <memory>
#include <set>
#include <string>

#include "CoreFixture.h"
#include "core/headlines/SectorThread.h"
#include "core/storage/TableOps.h"
#include "core/web/PolitenessGate.h"

// One copy of the program on the shared store, for its own user: its own connections, lists and gate, and the
// user's own rows (the Technology sector, the default headline sources).
struct CDeskCopy
{
    CDeskCopy(const CCoreFixture& first, const std::string& quoteHost, const std::string& user)
        : core(CCoreFixture::CSameStore{first})
    {
        core.db.SetUser(user);
        SettleUser(core.db);
        core.db.Execute(Sql::kPrefsSectorUpdate, {"Technology"});
        core.settings.quoteHost = quoteHost;
        core.settings.leaseSeconds = 3; // short, so that a stopped copy's addresses are taken over soon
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
