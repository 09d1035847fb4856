#pragma once
// What needs Qt's printer support: the label printer layer drawn on a QPrinter, and the
// A4 sheet shown in the print preview or printed on the default printer. Also the print
// actions of the order board's bottom bar.

#include "printing/label_print.h"

#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace velmora {

class BandReport;
struct PrinterRoutes;
struct Station;

// The label printer layer on a QPrinter: the printer the settings name for the label
// printer (a PDF file for "pdf:FILE"). Positions and sizes are printer dots, 12 per mm.
// Error numbers: 1 printer not installed, 2 label size not usable, 3 printing cannot start.
class PainterLabelPrinter : public LabelPrinter
{
public:
    explicit PainterLabelPrinter(const PrinterRoutes& routes);
    ~PainterLabelPrinter() override;
    int LK_OpenPrinter(const QString& printerName) override;
    int LK_SetupPrinter(const QString& width, const QString& height, int orientation, const QString& gap,
                        const QString& gapOffset, int density, int speed, int copies) override;
    int LK_StartPage() override;
    int LK_PrintDeviceFont(int x, int y, int rotation, int font, int widthScale, int heightScale, int reverse,
                           const QString& text) override;
    int LK_PrintBarCode(int x, int y, int rotation, const QString& type, int narrow, int wide, int height,
                        int readable, const QString& data) override;
    int LK_EndPage() override;
    int LK_ClosePrinter() override;

private:
    QString m_target;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    int m_pages = 0;
};

// Shows the report in the print preview unless the A4 preview setting is "사용안함", in
// which case one copy goes to the default printer without a dialog; "pdf:FILE" in the
// settings file's A4 route writes the file instead. False when nothing could be printed.
bool ShowOrPrintA4(const BandReport& report, const QString& a4Preview, const PrinterRoutes& routes,
                   QWidget* parent);

// The order a print button acts on: a row of the board's lists.
struct OrderPrintTarget
{
    QString regdate;
    qint64 saleNo = 0;
    qint64 memberSrl = 0;
    QString deliveryState;
};

// What to set up when the settings route receipts nowhere, and when A4 has no printer.
QString NoReceiptPrinterText(const QString& billOutput, const QString& billPort);
QString NoA4PrinterText();
// No preview, no PDF route and no default printer: an A4 print would go nowhere.
bool A4PrinterMissing(const QString& a4Preview, const PrinterRoutes& routes);
// After an A4 print that went nowhere: what to set up when there is no printer, else the
// printer notice ("프린터").
void TellA4NotPrinted(Station& station);

// "주문서인쇄" with "감열지": the receipt sheet of the open order; says what to set up
// when no receipt printer is configured.
void PrintOrderBill(Station& station, const OrderPrintTarget& order);
// "주문서인쇄" with "A4용지": the A4 order sheet; failures show "프린터".
void PrintOrderA4(Station& station, const OrderPrintTarget& order, QWidget* parent);
// "라벨출력": `copies` labels ("1" when empty) when label printing is on.
void PrintOrderLabels(Station& station, const OrderPrintTarget& order, const QString& copies);

} // namespace velmora
