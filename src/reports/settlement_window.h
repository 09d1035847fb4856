#pragma once
// Tsettlementf, "일 보": the settlement records of a period with their totals, exported
// as CSV and printed on A4.

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace velmora {

struct Station;
class BandReport;
class Grid;
class GridModel;
class SalesChartPanel;

class Tsettlementf : public QDialog
{
    Q_OBJECT
public:
    explicit Tsettlementf(Station& station, QWidget* parent = nullptr);
    ~Tsettlementf() override;

    // Where "엑셀변환" writes; the export folder unless a test sets it.
    QString exportFolder;
    // Shows or prints the A4 list; tests replace it.
    std::function<bool(const BandReport&)> printA4;

    void FormShow();
    void GridReLoad(qint64 memberSrl);
    void btnsearchClick();
    void grdsettlementDblClickCell(int col, int row);
    void btnexcel1Click();
    void btnprintClick();
    // "차트저장": the two charts as PNG files in the export folder.
    void btnchartsaveClick();
    // The charts' figures for the chosen period (outbound, whatever the side filter).
    void ChartReLoad();
    // The file "엑셀변환" writes for the chosen period.
    QString exportFileName() const;

    GridModel& settlementModel() { return *m_grid; }

    QDateEdit *dtpdate1, *dtpdate2;
    QRadioButton *rdoin, *rdoout;
    QLineEdit* txtkeyword;
    QComboBox *cbxdatatype, *cbxgroup;
    QPushButton *btnsearch, *btnexcel1, *btnprint, *btnclose, *btnchartsave;
    QTabWidget* tabpages; // "목록" and "차트"
    SalesChartPanel* pnlcharts;
    Grid* grdsettlement;
    QLineEdit *txtoutsale, *txtoutreturn, *txtoutsettle, *txtinbuy, *txtinreturn, *txtinsettle;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void zeroTotals();

    Station& m_station;
    GridModel* m_grid;
    bool m_shown = false;
};

} // namespace velmora
