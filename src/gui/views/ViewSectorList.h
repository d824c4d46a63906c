#pragma once

#include "gui/views/DirectoryListView.h"

struct CGuiServices;

class ViewSectorList : public CDirectoryListView
{
    Q_OBJECT
public:
    ViewSectorList(CGuiServices& services, QWidget* parent = nullptr);
};
