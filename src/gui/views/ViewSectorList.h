/*
 * Declares a directory list whose behaviour comes from its base class; only construction is its
 * own.
 */
#pragma once

#include "gui/views/DirectoryListView.h"

struct CGuiServices;

class ViewSectorList final : public CDirectoryListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewSectorList)
public:
    ViewSectorList(CGuiServices& services, QWidget* parent = nullptr);
};
