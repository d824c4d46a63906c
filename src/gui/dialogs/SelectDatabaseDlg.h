#pragma once

#include <string>

class IProfile;
class QWidget;

// The database file start-up opens: with the "DB Selection Dialog" option set, the user confirms or
// chooses it in the "Select Database" dialog; otherwise the remembered choice, or the file beside the
// executable. Never creates a file.
std::string ResolveDatabasePath(IProfile& profile, const std::string& besideExecutable, QWidget* parent);
