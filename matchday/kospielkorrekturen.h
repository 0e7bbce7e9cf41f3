#pragma once
#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Up and down arrows attached to an edit: they step their position within their range and write
// it into the edit; a typed text becomes the position when it is a whole number within the range.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void SetMin(int v);
    void SetMax(int v);
    // Sets the position within the range and writes it into the edit.
    void SetPosition(int v);
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return m_edit; }

    void StepUp() { Step(+1); }
    void StepDown() { Step(-1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step(int delta);
    void TextEdited(const QString& text);

    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QLineEdit* m_edit = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};

// The small dialog that takes a corrected clock value in minutes and seconds. The caller sets the
// caption and the two arrow positions, shows it modally and takes the positions after OK.
class TFormspielkorrekturen : public QDialog {
    Q_OBJECT
public:
    explicit TFormspielkorrekturen(QWidget* owner = nullptr);

    QLabel* LMinuten = nullptr;
    QLineEdit* EMinuten = nullptr;
    TUpDown* UpDownMinuten = nullptr;
    QLabel* LSekunden = nullptr;
    QLineEdit* ESekunden = nullptr;
    TUpDown* UpDownSekunden = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;
    QPushButton* BitBtnHilfe = nullptr;

    // Checks the input against the playing time; closes with OK or shows why not.
    void BitBtnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
};
