#pragma once
// Tzipcodef, "주소 찾기": picks an address from the postal address table and copies it
// into the address fields of the window that opened it.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

// The address fields of a partner or staff record.
struct AddressFields
{
    QLineEdit *zipcode = nullptr, *sido = nullptr, *gugun = nullptr, *dong = nullptr, *ri = nullptr,
              *bunji = nullptr, *apt = nullptr;
};

class Tzipcodef : public QDialog
{
    Q_OBJECT
public:
    Tzipcodef(Station& station, AddressFields target, QWidget* parent = nullptr);
    ~Tzipcodef() override;

    void btnsearchClick();
    void btnokClick();
    void grdzipcodeDblClickCell(int col, int row);
    void btncloseClick();

    GridModel& zipModel() { return *m_zip; }
    void setCurrentRow(int row);

    QCheckBox* chkgugun;
    QLineEdit* txtkeyword;
    QPushButton *btnsearch, *btnok, *btnclose;
    Grid* grdzipcode;

private:
    Station& m_station;
    AddressFields m_target;
    GridModel* m_zip;
};

} // namespace velmora
