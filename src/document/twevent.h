#pragma once
// One input event of the graphics window, as the toplevel's graphics library
// reads it: what happened, where the mouse was (view points, y upwards), and
// the first UTF-16 unit of a typed key.

#include <QtGlobal>

struct TWEvent {
    qint64 mask = 0;
    qint64 mouse_x = 0;
    qint64 mouse_y = 0;
    qint64 key = 0;

    friend bool operator==(const TWEvent&, const TWEvent&) = default;
};

// Event kinds; the values travel over the graphics connection.
inline constexpr qint64 KEYDOWN = 1;
inline constexpr qint64 MOUSEDOWN = 2;
inline constexpr qint64 MOUSEUP = 4;
inline constexpr qint64 MOUSEMOVE = 8;
inline constexpr qint64 WINDOWCLOSED = 16;
