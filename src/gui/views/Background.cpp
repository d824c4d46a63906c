#include "gui/views/Background.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

// The resource file lives in a static library; registering it again is harmless.
static void InitResources()
{
    Q_INIT_RESOURCE(tallyvane);
}

QBrush TiledBackgroundBrush()
{
    InitResources();
    return QBrush(QPixmap(":/res/background.png"));
}

void PaintTiledBackground(QWidget* widget, QPainter& painter)
{
    painter.fillRect(widget->rect(), TiledBackgroundBrush());
}
