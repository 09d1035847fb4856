#pragma once
// Tlevelformf, "등급 관리": the names of the customer levels (mode 2) or staff levels (mode 3).

#include <QDialog>

class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tlevelformf : public QDialog
{
    Q_OBJECT
public:
    Tlevelformf(Station& station, int mode, QWidget* parent = nullptr);
    ~Tlevelformf() override;

    void GridReLoad();
    // A name typed into a row: the row is marked changed.
    void grdlevelCellValidate(int col, int row);
    void btnokClick();

    GridModel& levelModel() { return *m_level; }

    Grid* grdlevel;
    QPushButton *btnok, *btnclose;

private:
    Station& m_station;
    int m_mode;
    GridModel* m_level;
};

} // namespace velmora
