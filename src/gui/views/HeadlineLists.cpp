/*
 * Tracks which lists are current and falls back to an earlier main list when the current one is
 * withdrawn. The pointers are not owned, so a list must be withdrawn before it is destroyed.
 */
#include "gui/views/HeadlineLists.h"

#include <algorithm>

void CGuiHeadlineLists::SetMain(IHeadlineList* list)
{
    // Moves a list that was main before to the end instead of entering it twice.
    m_mainHistory.erase(std::remove(m_mainHistory.begin(), m_mainHistory.end(), list), m_mainHistory.end());
    if (list) {
        m_mainHistory.push_back(list);
    }
    m_main = list;
}

void CGuiHeadlineLists::Withdraw(IHeadlineList* list)
{
    if (!list) {
        return;
    }
    m_mainHistory.erase(std::remove(m_mainHistory.begin(), m_mainHistory.end(), list), m_mainHistory.end());
    if (m_main == list) {
        m_main = m_mainHistory.empty() ? nullptr : m_mainHistory.back();
    }
    if (m_notify == list) {
        m_notify = nullptr;
    }
    if (m_custom == list) {
        m_custom = nullptr;
    }
}
