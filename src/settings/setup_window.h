#pragma once
// Tsetupf, "운영 설정": this PC's printers, the A4 preview, the TMS server and rack rows
// ("기본설정"), and the staff list ("직원관리").

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tsetupf : public QDialog
{
    Q_OBJECT
public:
    // settingsPath: the PC's settings file, where the printer targets ([PRINTER]) live.
    Tsetupf(Station& station, const QString& settingsPath, QWidget* parent = nullptr);
    ~Tsetupf() override;

    // Runs the staff and level windows (modal); tests replace it.
    std::function<int(QDialog&)> execDialog;

    void FormShow();
    void DefaultSetupLoad();
    void OfficeManLoad();
    void btnokClick();
    void btnaddClick();
    void btneditClick();
    void btnlevelClick();

    GridModel& staffModel() { return *m_staff; }

    QTabWidget* pages;
    QComboBox *cbxprintcom1, *cbxprintspeed1, *cbxprintout1, *cbxprintline1, *cbxa4preview, *cbxlabelprint1;
    QLineEdit *txtlabelwidth1, *txtlabelheight1, *txttmsserverip, *txttmsport, *txtrackrow1;
    QLineEdit *txtuptae, *txtjongmok; // the shop row's 업태 and 종목
    // Entries of the settings file: the device behind the chosen COM port, the receipt
    // device layer's target, the label printer and the A4 output.
    QLineEdit *txtcomdevice, *txtbilldevice, *txtlabelprinter, *txta4output;
    QPushButton *btnok, *btnclose1, *btnadd, *btnedit, *btnlevel, *btnclose2;
    Grid* grdofficeman;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadPrinterEntries();
    void savePrinterEntries();

    Station& m_station;
    QString m_settingsPath;
    GridModel* m_staff;
    bool m_shown = false;
};

} // namespace velmora
