#pragma once
#include <QColor>
#include <QString>

// Colours of the layout rows, written in the notation the layouts were made with, tried in this
// order: a colour constant's name ("clRed", "clBtnFace", "clWebOrange"; letter case ignored),
// "#RRGGBB" or "#RGB", or an integer (decimal, or hexadecimal after "$") whose bytes from the
// lowest are red, green and blue. Any other text throws ConvertError (common/versionen.h).
QColor StringToColor(const QString& text);
