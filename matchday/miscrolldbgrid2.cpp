/*
 * Each setter keeps its flag for the property's getter and switches the scroll bar policy; off
 * means as needed, not hidden.
 */
#include "matchday/miscrolldbgrid2.h"

TScrollDBGrid::TScrollDBGrid(QWidget* parent) : QTableView(parent) {}

void TScrollDBGrid::SetAlwaysShowVScroll(bool on)
{
    m_alwaysV = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TScrollDBGrid::SetAlwaysShowHScroll(bool on)
{
    m_alwaysH = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}
