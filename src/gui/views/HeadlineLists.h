#pragma once

#include "ports/IHeadlineList.h"

// The three lists the headline job writes to. The main list is the headline view initialised last that is
// still open.
class CGuiHeadlineLists : public IHeadlineLists
{
public:
    IHeadlineList* MainList() override { return m_main; }
    IHeadlineList* NotifyList() override { return m_notify; }
    IHeadlineList* CustomList() override { return m_custom; }

    void SetMain(IHeadlineList* list) { m_main = list; }
    void SetNotify(IHeadlineList* list) { m_notify = list; }
    void SetCustom(IHeadlineList* list) { m_custom = list; }

private:
    IHeadlineList* m_main = nullptr;
    IHeadlineList* m_notify = nullptr;
    IHeadlineList* m_custom = nullptr;
};
