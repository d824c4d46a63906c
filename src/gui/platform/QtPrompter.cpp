/*
 * Shows modal boxes unless an answer is already at hand. Both kinds of prompt record their text
 * first, then ask Answered(), and build a box only when it returns false.
 */
#include "gui/platform/QtPrompter.h"

#include <QMessageBox>

namespace {
QMessageBox::Icon ToQt(EPromptIcon icon)
{
    switch (icon) {
    case EPromptIcon::Information:
        return QMessageBox::Information;
    case EPromptIcon::Exclamation:
        return QMessageBox::Warning;
    case EPromptIcon::Stop:
        return QMessageBox::Critical;
    case EPromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void CQtPrompter::QueueAnswers(std::vector<bool> answers)
{
    // Added behind the answers not yet taken, which keep their turn.
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

// Queued answers go before the unattended Yes, so a queued No still counts in unattended mode. On
// false, answer is left untouched and the user has to be asked.
bool CQtPrompter::Answered(bool& answer)
{
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
        return true;
    }
    if (m_unattended) {
        answer = true;
        return true;
    }
    return false;
}

void CQtPrompter::Message(const std::string& text, EPromptIcon icon)
{
    m_shown.emplace_back(text, icon);
    bool answer = false;
    if (Answered(answer)) {
        return;
    }
    QMessageBox box(ToQt(icon), "Tallyvane", QString::fromStdString(text), QMessageBox::Ok, m_parent);
    box.exec();
}

bool CQtPrompter::AskYesNo(const std::string& text, EPromptIcon icon)
{
    m_shown.emplace_back(text, icon);
    bool answer = false;
    if (Answered(answer)) {
        return answer;
    }
    QMessageBox box(ToQt(icon), "Tallyvane", QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    // Waits until the user closes the box; any result but Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}
