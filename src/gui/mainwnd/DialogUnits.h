#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QtGlobal>

// Dialog-template units to pixels for the bars, from the average character width and the height of the bar's
// font, as the templates were laid out; kept near the sizes of the templates' own 8-point font.
class CDialogUnits final
{
public:
    explicit CDialogUnits(const QFontMetrics& metrics)
    {
        const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        const double average = metrics.horizontalAdvance(letters) / 52.0;
        m_x = qBound(1.5, average / 4.0, 1.75);
        m_y = qBound(1.6, metrics.height() / 8.0, 1.9);
    }

    int X(int units) const { return qRound(units * m_x); }
    int Y(int units) const { return qRound(units * m_y); }
    QRect Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

private:
    double m_x;
    double m_y;
};
