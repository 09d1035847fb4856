#pragma once
// The picking status board: the sale orders in picking, in sequence, with their picked
// lines, in large yellow letters on black for the warehouse office. From it the staff
// reorder the sequence, cancel a picking and confirm a finished one. Phones and the
// picking system keep it current through the picking desk while it is shown.

#include "picking/picking_notice.h"
#include "ui/run_guarded.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velmora {

class Grid;
class GridModel;
class PickingDesk;

class Tpickingstatef : public QDialog, public PickingBoardView
{
    Q_OBJECT
public:
    explicit Tpickingstatef(PickingDesk& desk, QWidget* parent = nullptr);
    ~Tpickingstatef() override;

    // PickingBoardView
    void PickingState() override;
    void PickingFixOK(const QString& memberSrl, const QString& regdate, const QString& saleNo) override;
    void MasterGrid() {}

    // Handlers; grid rows count the header row as 0.
    void grdpickingstateClickCell(int col, int row);
    void btnchangenoClick();
    void btncancelpickingClick();
    void btnpickingokClick();
    void btncloseClick();

    GridModel& model() { return *m_model; }
    int selectedRow() const;
    void selectRow(int row);

    QLineEdit *txtchangeno1, *txtchangeno2;
    QPushButton *btnchangeno, *btncancelpicking, *btnpickingok, *btnclose;
    Grid* grdpickingstate;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    PickingDesk& m_desk;
    WindowGuard guarded;
    GridModel* m_model;
};

} // namespace velmora
