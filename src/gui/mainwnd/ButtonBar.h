#pragma once

#include <QWidget>

struct CGuiServices;

class CButtonBar : public QWidget
{
    Q_OBJECT
public:
    CButtonBar(CGuiServices& services, QWidget* parent = nullptr);
};
