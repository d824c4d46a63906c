#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app/Job.h"
#include "core/headlines/HeadlineCounters.h"
#include "core/headlines/PhraseRules.h"
#include "core/headlines/SourceFilter.h"

struct CJobContext;
class CPageSession;
class IHeadlineList;

// The headline job: visits the quote headline page of every security of one sector (or of the Custom list)
// over and over, scans each page one character per step, stores the headlines not seen before in NEWS and
// shows them in the headline lists, with the alert rows and sounds. Set-up runs from state 0.
class CSectorThread : public CJob
{
public:
    static constexpr int kPageSize = 50000;

    CSectorThread(CJobContext& context, CHeadlineCounters& counters);
    ~CSectorThread() override;
    CSectorThread(const CSectorThread&) = delete;
    CSectorThread& operator=(const CSectorThread&) = delete;

    void Step() override;
    int State() const override { return m_state; }
    bool WaitingForTransfer() const override;

private:
    // A fixed, zero-terminated text field: a longer text is cut at the field and the rest is passed over.
    template <int N> struct CTextField
    {
        char text[N] = {};
        int length = 0;

        void Start()
        {
            for (char& c : text) {
                c = '\0';
            }
            length = 0;
        }
        void Append(char c)
        {
            if (length < N - 1) {
                text[length++] = c;
            }
        }
        std::string Text() const { return std::string(text); }
    };

    void SetUp();
    void Connect();
    void LoadSecurities();
    void LoadPhrases();
    void LoadSources();
    void RequestPage();
    void ReadPage();
    void LookUpHeadline();
    void StoreHeadline();
    void AddCustomRow();
    void AddMainRow();
    void MatchPhrases();
    // False when the list does not exist; then nothing changes.
    bool AddRow(IHeadlineList* list, std::string& lastSymbol, int& colourCounter, const std::string& headline,
                const std::string* source);

    bool At(const char* text, int length) const;
    void Advance(int count);
    void EndOfPageRule();
    bool HasTimeOfDay() const;
    void ComputeNewsValue();

    // The scan's members first: they are touched at every step.
    int m_state = 0;
    int m_scan = 0; // index of the next page character to examine
    int m_remaining = 0;
    std::unique_ptr<char[]> m_page;
    CJobContext& m_context;
    CHeadlineCounters& m_counters;

    std::string m_requestUrl;
    std::string m_pagesReadText;
    std::string m_sector;
    std::string m_symbol;
    std::string m_symbolStatusText;
    std::string m_lastMainSymbol;
    std::string m_lastCustomSymbol;
    std::string m_lastNotifySymbol;
    bool m_custom = false;

    // A cursor equal to the list's size is past the end.
    std::vector<std::string> m_securities;
    std::vector<CPhraseRule> m_phrases;
    CSourceFilter m_sources; // loaded at set-up
    std::size_t m_securityCursor = 0;
    std::size_t m_phraseCursor = 0;

    std::int32_t m_newsValue = 0;
    std::unique_ptr<CPageSession> m_session;
    CTextField<256> m_headline;
    CTextField<256> m_url;
    CTextField<64> m_source;
    CTextField<64> m_time;
};
