// Any stored texts and numbers as a receipt sheet: composing never crashes or fails but
// for a sum out of range, and every line holds no control byte and fits the paper.

#include "core/text.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "printing/bill_sheet.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace velmora::fuzz {

namespace {

// A text as a database may hold it: UTF-8 with any bytes, or any UTF-16 code units
// (lone surrogates included).
QString text(FuzzedDataProvider& in)
{
    const bool utf16 = in.ConsumeBool();
    const std::string bytes = in.ConsumeRandomLengthString(120);
    if (!utf16)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2));
}

// Mostly the values a sheet meets, sometimes anything.
qint64 number(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.ConsumeIntegralInRange<qint64>(0, 100);
    case 1:
        return in.ConsumeIntegralInRange<qint64>(-1'000'000, 100'000'000);
    default:
        return in.ConsumeIntegral<qint64>();
    }
}

QString oneOf(FuzzedDataProvider& in, const char* a, const char* b)
{
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return QString::fromLatin1(a);
    case 1:
        return QString::fromLatin1(b);
    default:
        return text(in);
    }
}

} // namespace

int FuzzReceiptSheet(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    BillSheet s;
    s.request.memberSrl = number(in);
    s.request.regdate = text(in);
    s.request.direction = oneOf(in, "OUT", "IN");
    s.request.recordState = oneOf(in, "3", "0");
    s.request.saleNo = number(in);
    BillPartner& p = s.partner;
    for (QString* t : {&p.company, &p.tel, &p.sido, &p.gugun, &p.dong, &p.ri, &p.bunji, &p.apt, &p.totalTab,
                       &p.lastPayDate})
        *t = text(in);
    p.lastPayPrice = number(in);
    BillHeader& h = s.header;
    for (QString* t : {&h.regdate, &h.regtime, &h.deliveryDate, &h.deliveryTime})
        *t = text(in);
    h.type = oneOf(in, "1", "0");
    h.discount = number(in);
    const int lines = in.ConsumeIntegralInRange(0, 60);
    for (int i = 0; i < lines && in.remaining_bytes() > 0; ++i) {
        BillLine l;
        l.goodsName = text(in);
        l.quantity = number(in);
        l.price = number(in);
        l.boxInEa = number(in);
        l.ballInEa = number(in);
        s.lines.push_back(l);
    }
    const int extraLines = in.ConsumeIntegralInRange(0, 9); // the setting is held to 0..9
    const BillPath path = in.ConsumeBool() ? BillPath::Device : BillPath::Direct;
    try {
        checkSheetLines(ComposeBillSheet(s, extraLines, path));
    } catch (const NumberRangeError&) {
        // an amount or a sum out of range: the sheet is refused whole
    }
    return 0;
}

} // namespace velmora::fuzz
