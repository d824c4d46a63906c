#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app/Job.h"
#include "core/directory/DirectoryPage.h"
#include "core/directory/FieldString.h"
#include "core/storage/Statements.h"

struct CJobContext;
class CRecordTree;

// What tells one directory run's scan and save from another's.
struct CDirectoryScan
{
    std::string_view gathering;   // the status text at the start of a run
    std::string_view found;       // follows the count of saved rows in the status text at the end
    std::string_view startMarker; // a page's entries begin after it
    std::string_view entryMarker; // an entry follows it, one position after the one examined
    CStatement deleteAll;
    CStatement insert; // one '?' for each field of a record, in field order
    int fields;
};

// What the three directory jobs share: one page request at a time, the scan of that page one position per
// step into the shared record set, and the save of the set in one commit. States 1 to 3 set a run up and
// belong to the derived job; 4 requests a page, 5 reads it, 6 scans, 7 saves and 8 finishes.
class CDirectoryScanJob : public CDirectoryJob
{
public:
    bool Start() override;
    void Step() override;
    int State() const override { return m_state; }
    bool WaitingForTransfer() const override { return m_page.WaitingForTransfer(); }
    std::int64_t SleepMs() const override { return m_state == kRequest ? m_page.SleepMs() : 0; }

protected:
    static constexpr int kRequest = 4;
    static constexpr int kReadPage = 5;
    static constexpr int kScanPage = 6;
    static constexpr int kSave = 7;
    static constexpr int kFinish = 8;

    // pageEnded is the state after the end of a page's scan, withoutStart the one after a page that lacks
    // its start marker.
    CDirectoryScanJob(CJobContext& context, CRecordTree& records, std::size_t pageCapacity, const CDirectoryScan& scan,
                      int pageEnded, int withoutStart);

    // The work of states 1 to 3, which ends in the request state.
    virtual void SetUpStep() = 0;
    // The path, after "/p/", of the page to request.
    virtual std::string PagePath() const = 0;
    // Reads the entry at the cursor and gathers its record; an incomplete entry is passed over.
    virtual void ReadEntry() = 0;
    // False when the store is paused (busy, read-only): the save is tried again later, nothing gathered lost.
    virtual bool Save();
    virtual void Finish();

    // Empties the shared set for this run and shows the gathering text.
    void BeginRun();
    void SetState(int state) { m_state = state; }
    // A link entry: its path up to the '>', then, one character past the next "size=-1", its name up to the
    // '<' with line feeds as spaces. False when either does not end within the page.
    bool ReadLinkEntry(std::size_t pathCapacity, std::size_t nameCapacity, std::string& path, std::string& name);
    // A scanned name with the field separator replaced by '/'.
    static void SeparatorFree(std::string& name);
    // Inserts a copy of the record into the shared set, where an equal one already there stays.
    void Gather(CFieldString record);

    CJobContext& m_context;
    CDirectoryPage m_page;

private:
    void Request();
    void ScanPosition();
    void FailRequest();

    CRecordTree& m_records;
    const CDirectoryScan m_scan;
    const int m_pageEnded;
    const int m_withoutStart;
    int m_state = 0;
    std::uint64_t m_generation = 0; // of the record set when this run emptied it
    CFieldString m_record;          // the last one built
};
