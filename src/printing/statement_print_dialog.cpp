/*
 * Sends a drawing of A4 pages to a PDF file, the print preview or the default printer, and uses
 * that for the statement of one order. The PDF route outranks the preview setting, and the default
 * printer is reached only with the preview switched off. The statement is read in full before any
 * output starts, and the drawing is passed along as a callback.
 */
#include "printing/statement_print_dialog.h"

#include "core/database.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "printing/order_print_dialog.h"
#include "printing/receipt_output.h"
#include "printing/trade_statement.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>

namespace velmora {

bool ShowOrPrintA4Pages(const std::function<bool(QPagedPaintDevice&)>& render, const QString& a4Preview,
                        const PrinterRoutes& routes, QWidget* parent)
{
    const QString route = routes.a4Output();
    if (route.startsWith(QStringLiteral("pdf:"))) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Drops the four characters of "pdf:"; the prefix is matched case-sensitively.
        printer.setOutputFileName(route.mid(4));
        printer.setFullPage(true);
        return render(printer);
    }
    if (a4Preview != u"사용안함") {
        QPrinter printer(QPrinter::HighResolution);
        printer.setFullPage(true);
        QPrintPreviewDialog preview(&printer, parent);
        // The preview asks for the pages again whenever it needs them, printing included, so
        // render must be repeatable. Capturing it by reference holds because exec returns only
        // after the dialog closes.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&render](QPrinter* p) { render(*p); });
        preview.exec();
        return true;
    }
    const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
    if (standard.isNull())
        return false;
    QPrinter printer(standard, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setCopyCount(1);
    return render(printer);
}

void PrintTradeStatement(Station& station, const QString& regdate, qint64 saleNo, QWidget* parent)
{
    if (saleNo == 0 || regdate.trimmed().isEmpty())
        return;
    try {
        const std::optional<TradeStatement> st = ReadTradeStatement(station.db, regdate.trimmed(), saleNo);
        if (!st)
            return;
        // Without printers the routes are empty, and A4Preview alone decides.
        const PrinterRoutes routes = station.printers ? station.printers->routes() : PrinterRoutes{};
        if (!ShowOrPrintA4Pages([&st](QPagedPaintDevice& d) { return RenderTradeStatement(*st, d); },
                                station.A4Preview, routes, parent))
            TellA4NotPrinted(station);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: transaction statement: %s\n", e.what());
        station.dialogs.ShowMessageDialog(QStringLiteral("프린터"), 1,
                                          QStringLiteral("프린터 용지 및 전원상태를 확인하세요."));
    }
}

} // namespace velmora
