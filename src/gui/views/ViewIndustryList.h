#pragma once

#include "gui/views/DirectoryListView.h"

struct CGuiServices;

class ViewIndustryList : public CDirectoryListView
{
    Q_OBJECT
public:
    ViewIndustryList(CGuiServices& services, QWidget* parent = nullptr);
};
