#pragma once

#include <string>

enum class EPromptIcon
{
    None,
    Information,
    Exclamation,
    Stop, // the hand / error icon
};

// Message boxes. Texts are shown exactly as given, trailing blanks included.
class IPrompter
{
public:
    virtual ~IPrompter() = default;
    virtual void Message(const std::string& text, EPromptIcon icon) = 0;
    // Yes and No buttons; true for Yes.
    virtual bool AskYesNo(const std::string& text, EPromptIcon icon) = 0;
};
