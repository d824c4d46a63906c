#include "dialogs/SelectDatabaseDlg.h"

std::string ResolveDatabasePath(IProfile&, const std::string& besideExecutable, QWidget*)
{
    return besideExecutable;
}
