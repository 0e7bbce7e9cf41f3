/*
 * Trims by two indices moving inwards, so a text of blanks alone comes out empty.
 */
#include "common/hilfen.h"

QString Getrimmt(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}
