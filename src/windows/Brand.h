#pragma once

#include <QColor>

// The brand colours shared by the overlay's guides, the toolbar and the windows.
namespace Brand {
inline QColor cobalt() { return QColor(0x2B, 0x3B, 0xFF); }       // 2B3BFF
inline QColor cobaltOnDark() { return QColor(0x8C, 0x97, 0xFF); } // 8C97FF
} // namespace Brand
