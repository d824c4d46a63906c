#pragma once

#include "gui/views/DirectoryListView.h"

struct CGuiServices;

class ViewSecurityList : public CDirectoryListView
{
    Q_OBJECT
public:
    ViewSecurityList(CGuiServices& services, QWidget* parent = nullptr);
};
