// The three directory jobs on any bytes as the page they fetch: the sector index, an industry list and a company
// list, each scanned by the real job and saved to a real database through ODBC. libcurl is the fake one, which
// hands the input to the page session's own callbacks.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "../tests/support/FakePorts.h"
#include "FakeCurl.h"
#include "core/app/JobCodes.h"
#include "core/app/JobContext.h"
#include "core/directory/IndustryDirJob.h"
#include "core/directory/RecordTree.h"
#include "core/directory/SectorDirJob.h"
#include "core/directory/SecurityDirJob.h"

namespace {
struct CRig
{
    CLogFile log{"/dev/null"};
    CDbConnection primary{log, CSettings().dbConnection, ""};
    CDbConnection secondary{log, CSettings().dbConnection, ""};
    CDatabase db{primary, secondary};
    CFakeProfile profile;
    CFakeStatusBar status;
    CFakePrompter prompter;
    CFakeSound sound;
    CFakeClock clock;
    CFakeWaitCursor waitCursor;
    CFakeWaker waker;
    CFakeLists lists;
    CFakeJobControl jobs;
    CSettings settings;
    CJobContext context{db, log, profile, status, prompter, sound, clock, waitCursor, waker, lists, jobs, settings};
    CRecordTree records;
    CSectorDirJob sectors{context, records};
    CIndustryDirJob industries{context, records};
    CSecurityDirJob securities{context, records};

    CRig()
    {
        const char* path = std::getenv("TALLYVANE_FUZZ_DB");
        if (!path || !primary.Connect(path) || !secondary.Connect(path)) {
            std::fprintf(stderr, "TALLYVANE_FUZZ_DB must name a database made from db/schema.sql\n");
            std::abort();
        }
        settings.directoryHost = "127.0.0.1:9"; // never reached: the fake libcurl answers
        // A throw-away database: no disk sync per save, so more inputs a second.
        primary.Probe("PRAGMA synchronous = OFF");
        primary.Probe("PRAGMA journal_mode = MEMORY");
        secondary.Probe("PRAGMA synchronous = OFF");
    }
    void Run(CDirectoryJob& job, int code)
    {
        job.Start();
        jobs.code = code;
        for (long steps = 0; jobs.code == code; ++steps) {
            if (steps > 20000000L) {
                std::abort(); // a run that does not end
            }
            while (job.WaitingForTransfer()) {
                std::this_thread::yield();
            }
            job.Step();
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CRig rig;
    SetFakeBody(reinterpret_cast<const char*>(data), size);
    rig.Run(rig.sectors, kJobSectorDirectory);
    // One page for each of the next two jobs, whatever the first one found.
    rig.db.Execute({"DELETE FROM MarketGuideSectors", EConnection::Primary});
    rig.db.Execute({"INSERT INTO MarketGuideSectors (Sector, SectorURL) VALUES ('Technology', '8conameu.html')",
                    EConnection::Primary});
    rig.Run(rig.industries, kJobIndustryDirectory);
    rig.db.Execute({"DELETE FROM MarketGuideIndustries", EConnection::Primary});
    rig.db.Execute({"INSERT INTO MarketGuideIndustries (Sector, Industry, IndustryURL) VALUES ('Technology', "
                    "'Software', '810conameu.html')",
                    EConnection::Primary});
    rig.Run(rig.securities, kJobSecurityDirectory);
    rig.prompter.messages.clear();
    rig.status.statusTexts.clear();
    return 0;
}
