#pragma once
// Address labels for an order: the label printer layer's call sequence and what is
// passed to it. The layer is an interface so the labels can go to any printer.

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

class Database;
class MessageDialogs;
struct Station;

// The label printer layer: the maker's library calls by name. Integers are 32-bit as the
// library takes them; 0 from the open and set-up calls means success.
class LabelPrinter
{
public:
    virtual ~LabelPrinter() = default;
    virtual int LK_OpenPrinter(const QString& printerName) = 0;
    virtual int LK_SetupPrinter(const QString& width, const QString& height, int orientation,
                                const QString& gap, const QString& gapOffset, int density, int speed,
                                int copies) = 0;
    virtual int LK_StartPage() = 0;
    virtual int LK_PrintDeviceFont(int x, int y, int rotation, int font, int widthScale, int heightScale,
                                   int reverse, const QString& text) = 0;
    virtual int LK_PrintBarCode(int x, int y, int rotation, const QString& type, int narrow, int wide,
                                int height, int readable, const QString& data) = 0;
    virtual int LK_EndPage() = 0;
    virtual int LK_ClosePrinter() = 0;
};

// The name the label printer is opened by.
inline const QString LabelPrinterName = QStringLiteral("SEWOO Label Printer");

struct LabelTexts
{
    QStringList lines; // the five text lines
    QString barcode;   // the order code
};

// Reads the partner and counts the order's lines (sale_detail for record state "3", else
// sale_detail_tmp). No text when the order has no lines. Throws DbError.
std::optional<LabelTexts> ReadLabelTexts(Database& db, const QString& regdate, qint64 saleNo,
                                         qint64 memberSrl, const QString& recordState);

// Prints `copies` identical labels of width × height mm. Missing data or a database error
// shows "데이터 확인" and prints nothing; a printer error shows "프린터확인" with the
// printer's error number. Returns the number of labels sent.
int LabelPrint(Database& db, MessageDialogs& dialogs, LabelPrinter& printer, int width, int height,
               const QString& regdate, qint64 saleNo, qint64 memberSrl, const QString& copies,
               const QString& recordState);

// The "라벨출력" button's gate: label printer in use, at least 40 × 20 mm.
bool LabelPrintingOn(const Station& station);

} // namespace velmora
