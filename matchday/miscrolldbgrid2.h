#pragma once
#include <QTableView>

// A table view whose scroll bars can be kept visible even when every row and column fits, so that
// the grid's width and layout do not jump as rows come and go.
class TScrollDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(bool AlwaysShowVScroll READ AlwaysShowVScroll WRITE SetAlwaysShowVScroll)
    Q_PROPERTY(bool AlwaysShowHScroll READ AlwaysShowHScroll WRITE SetAlwaysShowHScroll)
public:
    explicit TScrollDBGrid(QWidget* parent = nullptr);

    bool AlwaysShowVScroll() const { return m_alwaysV; }
    void SetAlwaysShowVScroll(bool on);
    bool AlwaysShowHScroll() const { return m_alwaysH; }
    void SetAlwaysShowHScroll(bool on);

private:
    bool m_alwaysV = false;
    bool m_alwaysH = false;
};
