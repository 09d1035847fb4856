#pragma once
// The 거래명세서 of an order, shown in the print preview or printed on the default
// printer as the A4 preview setting says (or written to the settings file's A4 PDF).

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace velmora {

struct PrinterRoutes;
struct Station;

// ShowOrPrintA4 for any drawing of A4 pages.
bool ShowOrPrintA4Pages(const std::function<bool(QPagedPaintDevice&)>& render, const QString& a4Preview,
                        const PrinterRoutes& routes, QWidget* parent);

// The statement of the delivered (or still open) order; an order that is gone prints
// nothing, a failure shows "프린터".
void PrintTradeStatement(Station& station, const QString& regdate, qint64 saleNo, QWidget* parent);

} // namespace velmora
