#pragma once

#include <QIcon>
#include <QPixmap>

// The eight 16 x 16 row markers cut from ":/res/markers.png": 0 yellow, 1 red, 2 green, 3 magenta, 4 cyan,
// 5 blue, 6 grey, 7 the check mark. Cut once and shared by every list of the program.
class CMarkerImages final
{
public:
    static constexpr int kCount = 8;
    static constexpr int kSize = 16;
    static constexpr int kCheckMark = 7;
    static constexpr int kColours = 7; // the coloured markers that rows cycle through

    // A null pixmap for an index outside 0..7.
    static QPixmap Image(int index);
    static QIcon Icon(int index);
};
