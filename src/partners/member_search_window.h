#pragma once
// Tmembersearchf, "거래처 검색": picks one customer for the order history window.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tmembersearchf : public QDialog
{
    Q_OBJECT
public:
    Tmembersearchf(Station& station, const QString& keyword, QWidget* parent = nullptr);
    ~Tmembersearchf() override;

    // The choice: a number above 0 once a partner was picked.
    qint64 chosenSrl = 0;
    QString chosenCompany;

    void FormShow();
    void btnsearchClick();
    void btnokClick();
    void grdmemberDblClickCell(int col, int row);

    GridModel& memberModel() { return *m_member; }
    void setCurrentRow(int row);

    QLineEdit* txtkeyword;
    QPushButton *btnsearch, *btnok, *btnclose;
    Grid* grdmember;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Station& m_station;
    GridModel* m_member;
    bool m_shown = false;
};

} // namespace velmora
