#pragma once

#include <QWidget>

#include "ports/IHeadlineList.h"

struct CGuiServices;

class CCustomBar : public QWidget
{
    Q_OBJECT
public:
    CCustomBar(CGuiServices& services, QWidget* parent = nullptr);
    // The bar's list, as the headline job and the idle rule see it.
    IHeadlineList& List();
};
