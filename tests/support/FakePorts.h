/*
 * Replaces the core's screen, sound, settings, clock and job ports with plain in-memory objects,
 * so a test sets public members before a call and reads them after it. The fakes hold no reference
 * to one another. Only the wake counter is atomic; the rest carries no lock, so a test should read
 * it when no other thread can be writing. Nothing is reset between calls, so one object serves one
 * test's history.
 */
#pragma once

// Fakes behind the core's ports: they record what they were asked.

#include <string>
#include <utility>
#include <vector>

#include "core/app/Job.h"
#include "core/ports/IClock.h"
#include "core/ports/IHeadlineList.h"
#include "core/ports/IProfile.h"
#include "core/ports/IPrompter.h"
#include "core/ports/ISoundPlayer.h"
#include "core/ports/IStatusBar.h"
#include "core/ports/IWaitCursor.h"
#include "core/ports/IWaker.h"

#include <atomic>
#include <map>

class CFakeProfile : public IProfile
{
public:
    int GetInt(const std::string& section, const std::string& name, int defaultValue) override
    {
        // A missing entry yields the caller's default and is not stored, so a later read with
        // another default gets that other one.
        auto it = ints.find({section, name});
        return it == ints.end() ? defaultValue : it->second;
    }
    std::string GetString(const std::string& section, const std::string& name, const std::string& defaultValue) override
    {
        auto it = strings.find({section, name});
        return it == strings.end() ? defaultValue : it->second;
    }
    bool SetInt(const std::string& section, const std::string& name, int value) override
    {
        ints[{section, name}] = value;
        return true;
    }
    bool SetString(const std::string& section, const std::string& name, const std::string& value) override
    {
        strings[{section, name}] = value;
        return true;
    }

    // Numbers and texts live in separate maps: after SetInt("A", "B", 5), GetString("A", "B", "x")
    // still returns "x".
    std::map<std::pair<std::string, std::string>, int> ints;
    std::map<std::pair<std::string, std::string>, std::string> strings;
};

class CFakeStatusBar : public IStatusBar
{
public:
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    // Keeps just the latest text of a pane, whereas statusTexts keeps the whole sequence.
    void SetPaneText(int pane, const std::string& text) override { panes[pane] = text; }

    std::vector<std::string> statusTexts;
    std::map<int, std::string> panes;
};

class CFakeList : public IHeadlineList
{
public:
    int RowCount() const override { return static_cast<int>(rows.size()); }
    void AppendRow(const CListRow& row) override { rows.push_back(row); }
    void DeleteAll() override { rows.clear(); }

    std::vector<CListRow> rows;
};

class CFakeLists : public IHeadlineLists
{
public:
    // With mainOpen false callers get null, as for a closed window; the rows already in main stay
    // readable by the test.
    IHeadlineList* MainList() override { return mainOpen ? &main : nullptr; }
    IHeadlineList* NotifyList() override { return &notify; }
    IHeadlineList* CustomList() override { return &custom; }

    CFakeList main;
    CFakeList notify;
    CFakeList custom;
    bool mainOpen = true;
};

class CFakePrompter : public IPrompter
{
public:
    void Message(const std::string& text, EPromptIcon icon) override { messages.emplace_back(text, icon); }
    bool AskYesNo(const std::string& text, EPromptIcon icon) override
    {
        // Questions go into the same list as plain messages, so their relative order can be
        // checked.
        messages.emplace_back(text, icon);
        return answer;
    }

    std::vector<std::pair<std::string, EPromptIcon>> messages;
    bool answer = true;
};

// Records every sound in order; "async:" or "sync:" tells how it was asked for.
class CFakeSound : public ISoundPlayer
{
public:
    void PlayAsync(const std::string& name) override { played.push_back("async:" + name); }
    void PlaySync(const std::string& name) override { played.push_back("sync:" + name); }
    bool SyncPending() const override { return false; }

    std::vector<std::string> played;
};

class CFakeClock : public IClock
{
public:
    std::time_t Now() const override { return now; }
    // Time stands still until the test assigns a new value.
    std::time_t now = 1000000;
};

class CFakeWaitCursor : public IWaitCursor
{
public:
    void Begin() override { ++depth, ++begun; }
    void End() override { --depth; }
    // Back at 0 when each Begin had its End, and negative after a surplus End; begun never falls,
    // so it shows that the cursor was used at all.
    int depth = 0;
    int begun = 0;
};

class CFakeWaker : public IWaker
{
public:
    void Wake() override { ++wakes; }
    std::atomic<int> wakes{0};
};

class CFakeJobControl : public IJobControl
{
public:
    int JobCode() const override { return code; }
    void SetJobCode(int value) override { code = value; }
    int code = 0;
};

// Walks states 1..3 and back to idle, one state per step.
class CFakeDirectoryJob : public CDirectoryJob
{
public:
    void Step() override
    {
        // Counted even when idle. After Start sets state 1, three steps give 2, 3 and 0.
        ++steps;
        if (state != 0) {
            state = state == 3 ? 0 : state + 1;
        }
    }
    int State() const override { return state; }
    // Merely reported: Step advances the state whatever this says.
    bool WaitingForTransfer() const override { return waiting; }
    bool Start() override
    {
        // A job under way refuses a second start and keeps its state.
        if (state != 0) {
            return false;
        }
        state = 1;
        return true;
    }

    int state = 0;
    int steps = 0;
    bool waiting = false;
};
