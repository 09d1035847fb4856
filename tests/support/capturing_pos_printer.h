#pragma once
// A receipt printer that keeps the bytes it is sent, for tests to read the sheet back.

#include "printing/receipt_output.h"

#include <QByteArray>

namespace velmora::test {

class CapturingPosPrinter : public PosPrinter
{
public:
    QByteArray data;
    int Open(const QString&) override { return Opos::Success; }
    int ClaimDevice(int) override { return Opos::Success; }
    void setDeviceEnabled(bool) override {}
    int PrintNormal(int, const QByteArray& d) override
    {
        data += d;
        return Opos::Success;
    }
    int Close() override { return Opos::Success; }
    QString target() const override { return QStringLiteral("capture"); }
    QString errorString() const override { return {}; }
};

} // namespace velmora::test
