#include "mainwnd/ButtonBar.h"

#include "app/GuiServices.h"

CButtonBar::CButtonBar(CGuiServices&, QWidget* parent) : QWidget(parent) {}
