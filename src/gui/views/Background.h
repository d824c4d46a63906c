#pragma once

#include <QBrush>

class QPainter;
class QWidget;

// The 64 x 64 paper tile (":/res/background.png") behind the bars and most dialogs.

// A brush that tiles the image; a widget painting with it gets the tiles aligned to its own origin.
QBrush TiledBackgroundBrush();
// Fills the widget's whole rectangle with the tiles. Call first thing in the widget's paintEvent.
void PaintTiledBackground(QWidget* widget, QPainter& painter);
