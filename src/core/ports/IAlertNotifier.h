#pragma once

#include <string>

// One alert as the headline job raised it, told right after its row was added to its bar's list.
struct CAlert
{
    enum class EKind
    {
        Phrase, // a Notify bar row: the headline holds a notification phrase
        Custom, // a Custom bar row: a new headline of the Custom list
    };
    EKind kind = EKind::Phrase;
    std::string symbol;   // upper case, as the row shows it
    std::string phrase;   // the phrase that matched; empty for a Custom row
    std::string headline; // as found on the page
    std::string provider;
    std::string link; // the article's address as the page gave it
};

// Tells the user of alerts outside the program's window (desktop notifications, the tray).
class IAlertNotifier
{
public:
    virtual ~IAlertNotifier() = default;
    virtual void Alert(const CAlert& alert) = 0;
};
