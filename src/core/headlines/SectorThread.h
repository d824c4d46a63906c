#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/Job.h"
#include "core/headlines/DeskShare.h"
#include "core/headlines/HeadlineCounters.h"
#include "core/headlines/HeadlineItem.h"
#include "core/headlines/HeadlineSource.h"
#include "core/headlines/HeadlineStore.h"
#include "core/headlines/PhraseRules.h"
#include "core/headlines/QuotePageScanner.h"
#include "core/headlines/SourceFilter.h"
#include "core/headlines/StoreWriter.h"
#include "core/ports/IAlertNotifier.h"

struct CJobContext;
class CPageSession;
class CPolitenessGate;
class IHeadlineList;

// The headline job's states. While a quote page is scanned the job reports the scanner's own state (7 to 15).
enum class EHeadlineState : int
{
    SetUp = 0,
    Connect = 1,
    LoadSecurities = 2,
    LoadPhrases = 3,
    LoadSources = 4,
    Request = 5,
    ReadPage = 6,
    ScanQuotePage = 7,
    ScanFeed = 16,
    NextFeedItem = 17,
    NewsValue = 18,
    LookUp = 21,
    Store = 22, // the page's new headlines, in one transaction
    MatchPhrases = 23,
    CustomRow = 24,
    MainRow = 25,
    FollowedRow = 26, // a headline another copy sharing the store stored
};

// The headline job: for every security of one sector (or of the Custom list), over and over, it asks every
// headline source that is on for that security's page, hands each page to its scanner, and takes the items one
// per step, looking each up. At the page's end the unseen are stored in one step and one transaction, and only
// once that is committed are they shown in the headline lists, with the alert rows and sounds, one per step.
// A quote page is scanned one character per step and ends at its first known or undated headline; every item of
// a feed is checked, and one published longer ago than the age setting when first met is stored unshown. Every
// request waits for the politeness gate; while every due one waits, the job sleeps. Set-up runs from state 0.
// Where copies share the store, the job fetches only the addresses it holds the lease of, and between pages shows
// and alerts the headlines the other copies stored as it does its own.
class CSectorThread final : public CJob
{
public:
    static constexpr int kPageSize = 50000;

    CSectorThread(CJobContext& context, CHeadlineCounters& counters);
    ~CSectorThread() override;
    CSectorThread(const CSectorThread&) = delete;
    CSectorThread& operator=(const CSectorThread&) = delete;

    void Step() override;
    // A quote page's characters in runs, as many Steps would take them; any other state is one Step.
    int StepRun(int steps) override;
    int State() const override;
    bool WaitingForTransfer() const override;
    // Nothing of its requests is on the network: what a site was asked for stays as it is while no Step runs.
    bool TransfersEnded() const;
    std::int64_t SleepMs() const override;
    void OnRun() override { m_readSourcesAgain = true; }
    // The request waiting behind the one on its way stays unsent; the next Run asks for its page first.
    void OnStop() override;
    // The sector (or "Custom") that set-up read; empty before the first set-up.
    const std::string& Sector() const { return m_sector; }
    // "Waiting for www.sec.gov until 14:05:10" while every request it could make must wait, else empty.
    const std::string& WaitText() const { return m_waitText; }

private:
    // Room made for a page's unseen items once the last page's went to the store: one allocation, not one per doubling.
    static constexpr std::size_t kUsualItemsOfAPage = 16;

    void SetUp();
    void Connect();
    void LoadSecurities();
    void LoadPhrases();
    void LoadSources();
    void RequestPage();
    void ReadPage();
    void ScanQuotePage();
    void TakeQuoteStep(EQuoteStep step);
    void ScanFeed();
    void NextFeedItem();
    void ComputeNewsValue();
    void LookUpHeadline();
    void StorePage();
    void AddCustomRow();
    void AddMainRow();
    void MatchPhrases();
    // Between pages: the other copies' new headlines, when the poll finds some; false when there are none.
    bool FollowOthers();
    void ShowFollowedRow();

    void ReadSources();
    // Picks the next security and source whose request may leave now and starts it; false when every one must
    // wait, with the earliest time kept. behindPending: the request waits behind the one on its way, and only the
    // very next one is taken, when nothing keeps it from leaving as soon as that one ends; false leaves all as is.
    bool BeginNextRequest(bool behindPending = false);
    void EndRequest();
    // Where a page comes from: the request's (which may be the next page's, made meanwhile) becomes the page's
    // once the page is read.
    struct CPageOrigin
    {
        std::string symbol; // as listed
        const CHeadlineSource* source = nullptr;
        std::size_t security = 0;    // in m_securities
        std::size_t sourceIndex = 0; // in m_headlineSources
        bool retrying = false;       // the page is read again
        std::string url{};           // as asked for
        bool IsFeed() const { return source && source->kind != ESourceKind::QuotePage; }
    };
    bool IsFeed() const { return m_pageOrigin.IsFeed(); }
    // The page is asked for again next, every headline on it looked at.
    void RetryPage(const CPageOrigin& origin);
    // The store's thread, where the context names a file and the store is not shared; null: stores run here.
    CStoreWriter* Writer();
    // The oldest page the store's thread committed is shown next; false when none is in.
    bool ShowStored();
    // The job's other writes, behind its stores where they run on their own thread, so as not to meet their lock.
    void Write(const CStatement& statement, CDbParams params);
    void MarkAlerted(const std::string& phrase);
    // Keeps the next pages' requests on their way, as the gate lets them leave, while this page is scanned: one
    // transfer runs, and the one after it waits to leave the moment it ends.
    void Prefetch();
    CPolitenessGate& Gate();
    void ShowWait(const std::string& text);
    // The symbol pane names the request on its way (one waiting behind it is named once it has left).
    void ShowRequestSymbol();
    // The queued request did not leave: its page is asked for next, unless a page read again comes first.
    void AskQueuedPageNext();
    // The page in m_askNext, if it is there.
    CPageOrigin* AskedNext(const CPageOrigin& origin);
    // The state after an item is done with: the rest of its page.
    void NextItem();
    // The page's items are all looked up: what is new is stored next.
    void EndPage();
    // The next headline to show (a followed one first), or the next request.
    void ShowNext();
    // Tells the alert outside the window, when the program has a teller.
    void Tell(CAlert::EKind kind, const std::string& phrase);
    // False when the list does not exist; then nothing changes.
    bool AddRow(IHeadlineList* list, std::string& lastSymbol, int& colourCounter, bool withSource);

    EHeadlineState m_state = EHeadlineState::SetUp;
    CQuotePageScanner m_scanner;
    std::unique_ptr<char[]> m_page;
    CJobContext& m_context;
    CHeadlineCounters& m_counters;
    CHeadlineStore m_store;

    std::string m_pagesReadText;
    std::string m_sector;
    std::string m_symbol; // as listed
    std::string m_symbolStatusText;
    std::string m_lastMainSymbol;
    std::string m_lastCustomSymbol;
    std::string m_lastNotifySymbol;
    bool m_custom = false;
    CPageOrigin m_requestOrigin;
    std::optional<CPageOrigin> m_queuedOrigin; // of the request waiting behind m_requestOrigin's
    CPageOrigin m_pageOrigin;
    // The next requests ask for these pages (by their indices) first: those read again, then those dropped behind a
    // failed request.
    std::deque<CPageOrigin> m_askNext;

    // A cursor equal to the list's size is past the end.
    std::vector<std::string> m_securities;
    std::vector<CPhraseRule> m_phrases;
    CSourceFilter m_providers;                      // the News Source list's effect, loaded at set-up
    std::vector<CHeadlineSource> m_headlineSources; // those that are on
    bool m_readSourcesAgain = false;
    std::size_t m_securityCursor = 0;
    std::size_t m_sourceCursor = 0; // the next source for the current security
    std::size_t m_phraseCursor = 0;

    CNewsEntry m_entry;                  // the item being looked up, then the one being shown
    bool m_shown = true;                 // the item being looked up is not too old to show
    std::vector<CPendingItem> m_pending; // the page's unseen items, in page order
    std::vector<CNewsEntry> m_toShow;    // stored and committed, to be shown in order
    std::size_t m_showCursor = 0;
    CScanResult m_feed;
    std::size_t m_feedCursor = 0;
    std::string m_feedUrl;
    std::int64_t m_sleepUntilMs = 0; // on the gate's clock; 0: not sleeping
    std::string m_waitText;
    std::unique_ptr<CPolitenessGate> m_ownGate; // when the program gave none
    std::unique_ptr<CPageSession> m_session;
    std::unique_ptr<CDeskShare> m_desk; // where the store is shared
    std::unique_ptr<CStoreWriter> m_writer;
    bool m_writerTried = false;
    std::deque<CPageOrigin> m_unsettledPages; // given to the store's thread, not yet shown, the oldest first
    std::vector<CHistoryEntry> m_followed;
    std::size_t m_followedCursor = 0;
};
