#pragma once
// A stretch of a pane's text: a UTF-16 offset and a length.

#include <QtGlobal>

struct TWRange {
    qint64 location = 0;
    qint64 length = 0;

    qint64 end() const { return location + length; }
    bool operator==(const TWRange&) const = default;
};
