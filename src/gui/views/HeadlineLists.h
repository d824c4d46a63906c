#pragma once

#include <vector>

#include "core/ports/IHeadlineList.h"

// The three lists the headline job writes to. The main list is the headline view initialised last that is
// still open.
class CGuiHeadlineLists final : public IHeadlineLists
{
public:
    IHeadlineList* MainList() override { return m_main; }
    IHeadlineList* NotifyList() override { return m_notify; }
    IHeadlineList* CustomList() override { return m_custom; }

    // Makes list the main list; the one it replaces takes over again if list is withdrawn first.
    void SetMain(IHeadlineList* list);
    void SetNotify(IHeadlineList* list) { m_notify = list; }
    void SetCustom(IHeadlineList* list) { m_custom = list; }

    // A list that goes away: it stops being any of the three. When it was the main list, the main list becomes
    // the most recently made main list still there, or none.
    void Withdraw(IHeadlineList* list);

private:
    IHeadlineList* m_main = nullptr;
    IHeadlineList* m_notify = nullptr;
    IHeadlineList* m_custom = nullptr;
    std::vector<IHeadlineList*> m_mainHistory; // oldest first; the main list, when there is one, is last
};
