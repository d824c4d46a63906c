#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/IPrompter.h"

class QWidget;

// Message boxes on QMessageBox, titled "Tallyvane" so a box shown over another program still names its sender.
// Test hook: with answers queued, no box is shown; each call takes the next answer and is recorded.
class CQtPrompter final : public IPrompter
{
public:
    void Message(const std::string& text, EPromptIcon icon) override;
    bool AskYesNo(const std::string& text, EPromptIcon icon) override;

    void SetParent(QWidget* parent) { m_parent = parent; }

    // Answers the next prompts without showing them (Message boxes take an answer too).
    void QueueAnswers(std::vector<bool> answers);
    // Answers every prompt without showing it: Yes for questions.
    void SetUnattended(bool unattended) { m_unattended = unattended; }
    const std::vector<std::pair<std::string, EPromptIcon>>& Shown() const { return m_shown; }

private:
    bool Answered(bool& answer);

    QWidget* m_parent = nullptr;
    std::deque<bool> m_answers;
    bool m_unattended = false;
    std::vector<std::pair<std::string, EPromptIcon>> m_shown;
};
