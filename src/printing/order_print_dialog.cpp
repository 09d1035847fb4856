/*
 * Carries out the order board's print buttons and draws labels through Qt. Each action takes an
 * OrderPrintTarget, ignores sale number 0, and reports trouble in a message dialog instead of
 * throwing printing errors at the board. Receipts go to RouteBillPrint, A4 sheets are read into a
 * BandReport and then shown or printed, and labels go through LabelPrint into a
 * PainterLabelPrinter. That class keeps a QPrinter from open to close and a QPainter from the
 * first page to close, so its calls must come in the order open, set-up, pages, close.
 */
#include "printing/order_print_dialog.h"

#include "core/database.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "printing/a4_order_sheet.h"
#include "printing/band_report.h"
#include "printing/barcode.h"
#include "printing/bill_print.h"
#include "printing/receipt_output.h"
#include "printing/statement_print_dialog.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>

namespace velmora {

namespace {

// Label coordinates are in these dots whatever the real device's resolution: dot 320 lies 26.7 mm
// from the edge.
constexpr qreal DotsPerMm = 12;
const QStringList LabelFontFamilies{QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic")};

void showPrinterNotice(Station& station)
{
    station.dialogs.ShowMessageDialog(QStringLiteral("프린터"), 1,
                                      QStringLiteral("프린터 용지 및 전원상태를 확인하세요."));
}

// A station without printers gets default-constructed routes, so callers need no null check of
// their own.
PrinterRoutes routesOf(const Station& station)
{
    return station.printers ? station.printers->routes() : PrinterRoutes{};
}

} // namespace

// ---------------------------------------------------------------- labels

PainterLabelPrinter::PainterLabelPrinter(const PrinterRoutes& routes) : m_target(routes.labelPrinter()) {}

// Ends a print job still open when the object goes out of scope. After an explicit close both
// pointers are already empty, so the second call has nothing left to end.
PainterLabelPrinter::~PainterLabelPrinter()
{
    LK_ClosePrinter();
}

int PainterLabelPrinter::LK_OpenPrinter(const QString& printerName)
{
    // The fixed label printer name is only a key for the printer chosen in the settings; another
    // name is taken literally. Either may be "pdf:FILE", where mid(4) drops the prefix and leaves
    // the file name.
    const QString target = printerName == LabelPrinterName ? m_target : printerName;
    if (target.startsWith(QStringLiteral("pdf:"))) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(target.mid(4));
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(target);
        if (info.isNull()) {
            std::fprintf(stderr, "velmora: label printer %s: not installed\n", qPrintable(target));
            return 1;
        }
        m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    m_printer->setFullPage(true);
    m_printer->setDocName(QStringLiteral("Velmora labels"));
    return 0;
}

int PainterLabelPrinter::LK_SetupPrinter(const QString& width, const QString& height, int, const QString&,
                                         const QString&, int, int, int)
{
    // Needs an open printer and must run before the first LK_StartPage, because the painter begins
    // its first page with the layout set here.
    if (!m_printer)
        return 3;
    bool okW = false, okH = false;
    const double w = width.toDouble(&okW), h = height.toDouble(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return 2;
    // Portrait keeps width and height as given, so 76 × 38 stays wider than it is high; Landscape
    // would swap them. With zero margins and full page, dot 0,0 is the corner of the page.
    if (!m_printer->setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter),
                                              QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                              QPageLayout::Millimeter)))
        return 2;
    return 0;
}

int PainterLabelPrinter::LK_StartPage()
{
    if (!m_printer)
        return 3;
    // Beginning the painter already opens the first page, so only later labels call newPage;
    // calling it for the first as well would put out a blank label.
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_printer.get())) {
            std::fprintf(stderr, "velmora: label printer %s: printing cannot start\n", qPrintable(m_target));
            // A painter that did not begin must not stay behind: the drawing calls take a non-null
            // m_painter as proof that a page is open.
            m_painter.reset();
            return 3;
        }
    } else if (!m_printer->newPage()) {
        return 3;
    }
    ++m_pages;
    return 0;
}

int PainterLabelPrinter::LK_PrintDeviceFont(int x, int y, int, int, int, int heightScale, int,
                                            const QString& text)
{
    if (!m_painter)
        return 3;
    // At 600 dpi k is 600 / 25.4 / 12 = 1.97, so a height scale of 2 gives 20 × 2 × 1.97, cut to
    // 78 pixels. The max calls keep the font size at 1 or more, as Qt rejects a pixel size of 0.
    const qreal k = m_printer->resolution() / 25.4 / DotsPerMm; // device pixels per dot
    QFont font;
    font.setFamilies(LabelFontFamilies);
    font.setPixelSize(std::max(1, int(20 * std::max(1, heightScale) * k)));
    m_painter->setFont(font);
    m_painter->setPen(Qt::black);
    // drawText takes the baseline, while y means the top of the text; adding the ascent converts
    // one to the other. The metrics are taken for the printer so that they match its resolution.
    m_painter->drawText(QPointF(x * k, y * k + QFontMetricsF(font, m_printer.get()).ascent()), text);
    return 0;
}

int PainterLabelPrinter::LK_PrintBarCode(int x, int y, int, const QString&, int narrow, int, int height,
                                         int readable, const QString& data)
{
    if (!m_painter)
        return 3;
    const qreal k = m_printer->resolution() / 25.4 / DotsPerMm;
    QString error;
    // The drawn width is returned, and a negative one signals failure with the reason in error.
    // The width is needed below to centre the readable text under the bars.
    const qreal width = DrawCode128(*m_painter, QPointF(x * k, y * k), narrow * k, height * k, data, &error);
    if (width < 0) {
        std::fprintf(stderr, "velmora: label bar code %s: %s\n", qPrintable(data), qPrintable(error));
        return 4;
    }
    if (readable) {
        QFont font;
        font.setFamilies(LabelFontFamilies);
        font.setPixelSize(std::max(1, int(24 * k)));
        m_painter->setFont(font);
        // The caption starts where the bars end: y 320 and height 96 put it at dot 416, in a strip
        // 30 dots high.
        m_painter->drawText(QRectF(x * k, (y + height) * k, width, 30 * k), Qt::AlignHCenter | Qt::AlignTop,
                            data);
    }
    return 0;
}

int PainterLabelPrinter::LK_EndPage()
{
    // Nothing is sent here: the page is finished by the next newPage or by end() in
    // LK_ClosePrinter.
    return m_painter ? 0 : 3;
}

int PainterLabelPrinter::LK_ClosePrinter()
{
    // The painter must end before its printer is destroyed, since it draws on that device and
    // end() completes the job.
    if (m_painter)
        m_painter->end();
    m_painter.reset();
    m_printer.reset();
    m_pages = 0;
    return 0;
}

// ---------------------------------------------------------------- A4

bool ShowOrPrintA4(const BandReport& report, const QString& a4Preview, const PrinterRoutes& routes,
                   QWidget* parent)
{
    // The lambda refers to the caller's report without copying it, so it may be used only while
    // that report exists.
    return ShowOrPrintA4Pages([&report](QPagedPaintDevice& d) { return report.render(d); }, a4Preview, routes,
                              parent);
}

// ---------------------------------------------------------------- board actions

void PrintOrderBill(Station& station, const OrderPrintTarget& order)
{
    if (order.saleNo == 0)
        return;
    // Checked before printing so that a missing set-up is explained in its own words; the general
    // paper and power notice is left for failures while printing.
    if (!station.printers || BillRouteFor(station.BillOutput, station.BillPort) == BillRoute::None) {
        station.dialogs.ShowMessageDialog(QStringLiteral("프린터"), 1,
                                          NoReceiptPrinterText(station.BillOutput, station.BillPort));
        return;
    }
    try {
        // The delivery state is passed as the record state, so "3" selects the completed record
        // and other values the open order.
        RouteBillPrint(station, {order.memberSrl, order.regdate, QStringLiteral("OUT"), order.deliveryState,
                                 order.saleNo});
    } catch (const std::exception&) {
        showPrinterNotice(station);
    }
}

void PrintOrderA4(Station& station, const OrderPrintTarget& order, QWidget* parent)
{
    if (order.saleNo == 0)
        return;
    // The sheet is read before the printer is looked at, so a read error shows the general notice
    // even on a PC without a printer.
    try {
        const BandReport report =
            A4OrderSheetReport(ReadA4OrderSheet(station.db, order.regdate, order.saleNo, order.memberSrl));
        if (A4PrinterMissing(station.A4Preview, routesOf(station)))
            station.dialogs.ShowMessageDialog(QStringLiteral("프린터"), 1, NoA4PrinterText());
        else if (!ShowOrPrintA4(report, station.A4Preview, routesOf(station), parent))
            showPrinterNotice(station);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: A4 order sheet: %s\n", e.what());
        showPrinterNotice(station);
    }
}

QString NoReceiptPrinterText(const QString& billOutput, const QString& billPort)
{
    // The tests run from the most basic cause to the narrowest, and each relies on those before
    // it. "LPT1" stops at the second; a COM port reaches the third, which blames the port for an
    // output other than "OPOS". The last text covers what remains, such as a station without
    // printers.
    const QString port = billPort.trimmed();
    QString why;
    if (port.isEmpty() || port == u"없음")
        why = QStringLiteral("감열지 프린터 포트가 \"없음\"으로 설정되어 있습니다.");
    else if (!port.startsWith(QStringLiteral("COM")))
        why = QStringLiteral("감열지 프린터 포트 %1(으)로는 출력할 수 없습니다.").arg(port);
    else if (billOutput != u"OPOS")
        why = QStringLiteral("직접 출력(DIRECT)은 %1 포트를 쓰지 않습니다.").arg(port);
    else
        why = QStringLiteral("감열지 프린터가 준비되어 있지 않습니다.");
    return why + QStringLiteral("\r설 정 > 시스템 프린터 설정에서 포트(COM1~COM10)와 출력방식을 지정하세요.");
}

QString NoA4PrinterText()
{
    return QStringLiteral("설치된 기본 프린터가 없어 인쇄할 수 없습니다.\r프린터를 설치하여 기본 프린터로 "
                          "지정하거나, 설 정에서 \"A4 프린터 미리보기\"를 \"사용\"으로 바꾸세요.");
}

bool A4PrinterMissing(const QString& a4Preview, const PrinterRoutes& routes)
{
    // Only the exact value "사용안함" prints without a preview; any other text, even an empty one,
    // counts as preview and needs no printer. Qt is asked for the default printer last, when the
    // settings leave no other way out.
    return !routes.a4Output().startsWith(QStringLiteral("pdf:")) && a4Preview == u"사용안함" &&
           QPrinterInfo::defaultPrinter().isNull();
}

void TellA4NotPrinted(Station& station)
{
    if (A4PrinterMissing(station.A4Preview, routesOf(station)))
        station.dialogs.ShowMessageDialog(QStringLiteral("프린터"), 1, NoA4PrinterText());
    else
        showPrinterNotice(station);
}

void PrintOrderLabels(Station& station, const OrderPrintTarget& order, const QString& copies)
{
    // The gate also guards the conversions below: it has already parsed both sizes and found them
    // at least 40 and 20, so TextToInt cannot go out of range there.
    if (!LabelPrintingOn(station) || order.saleNo == 0)
        return;
    PainterLabelPrinter printer(routesOf(station));
    // Record state "2" makes ReadLabelTexts count the lines in sale_detail_tmp, the table of open
    // orders.
    LabelPrint(station.db, station.dialogs, printer, TextToInt(station.LabelWidth),
               TextToInt(station.LabelHeight), order.regdate, order.saleNo, order.memberSrl,
               copies.trimmed().isEmpty() ? QStringLiteral("1") : copies, QStringLiteral("2"));
}

} // namespace velmora
