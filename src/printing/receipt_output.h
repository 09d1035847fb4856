#pragma once
// The two ways a receipt sheet reaches the printer: a serial port written line by line,
// and a POS printer device layer (open, claim, enable, print on the receipt station,
// disable, close) whose logical device leads to a device file or a network printer.
// Where the program's printer names lead on this PC is kept in the settings file:
//
//   [PRINTER]
//   COM1=/dev/ttyUSB0          ; serial port COMn (default: the n-th serial device)
//   Velmora1=tcp://10.0.0.31   ; device layer target: tcp://HOST[:PORT] (9100) or a device path
//   Label=SEWOO Label Printer  ; label printer name, or pdf:FILE
//   A4=pdf:FILE                ; A4 sheets to a PDF file instead of preview / default printer

#include <QByteArray>
#include <QHash>
#include <QSerialPort>
#include <QString>
#include <memory>
#include <optional>

class QFile;
class QTcpSocket;

namespace velmora {

struct PrinterRoutes
{
    QHash<QString, QString> keys; // [PRINTER] keys upper-cased

    // "COM3" -> [PRINTER] COM3, else the platform's third serial device.
    QString serialDevice(const QString& port) const;
    // [PRINTER] <name>; empty when the logical device is not set up on this PC.
    QString deviceTarget(const QString& logicalName) const;
    // [PRINTER] Label, else the label printer's own name.
    QString labelPrinter() const;
    // [PRINTER] A4: "pdf:FILE" writes A4 sheets to that file instead of the preview or the
    // default printer; empty otherwise.
    QString a4Output() const;
};

PrinterRoutes readPrinterRoutes(const QString& settingsPath);

// "br115200" -> 115200; nothing for texts that name no rate.
std::optional<qint32> BaudRateFor(const QString& speed);

// The serial port of the receipt printer (billprint1): 8 data bits, no parity, one stop
// bit, no flow control, modem lines held inactive; opened by the settings and kept open.
class SerialBillPort
{
public:
    explicit SerialBillPort(PrinterRoutes routes = {});
    void setRoutes(PrinterRoutes routes) { m_routes = std::move(routes); }

    // Closes the port, applies the speed (when it names a rate) and the port, opens it and
    // reads the line status once. False, with the port closed, when it cannot be opened.
    bool configure(const QString& port, const QString& speed);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    // Writes the bytes and returns once they have left; false on a failed or stalled write.
    bool write(const QByteArray& bytes);
    // Reading the line status clears a pending communication error.
    void readLineStatus();
    QString target() const { return m_port.portName(); }
    QString errorString() const { return m_port.errorString(); }

private:
    QSerialPort m_port;
    PrinterRoutes m_routes;
};

// Result codes of the POS printer device layer.
namespace Opos {
enum : int {
    Success = 0,
    Closed = 101,
    Claimed = 102,
    NotClaimed = 103,
    Disabled = 105,
    Illegal = 106,
    NoHardware = 107,
    NoExist = 109,
    Failure = 111,
    Timeout = 112,
};
constexpr int ReceiptStation = 2;
} // namespace Opos

class PosPrinter
{
public:
    virtual ~PosPrinter() = default;
    virtual int Open(const QString& deviceName) = 0;
    // Exclusive use of the printer, waiting at most timeoutMs for another holder.
    virtual int ClaimDevice(int timeoutMs) = 0;
    virtual void setDeviceEnabled(bool enabled) = 0;
    virtual int PrintNormal(int station, const QByteArray& data) = 0;
    virtual int Close() = 0;
    // For the line a failure leaves on standard error.
    virtual QString target() const = 0;
    virtual QString errorString() const = 0;
};

// The device layer over a device file (USB or serial printer, or a plain file) or a raw
// TCP connection to a network printer.
class DevicePosPrinter : public PosPrinter
{
public:
    explicit DevicePosPrinter(PrinterRoutes routes);
    ~DevicePosPrinter() override;
    int Open(const QString& deviceName) override;
    int ClaimDevice(int timeoutMs) override;
    void setDeviceEnabled(bool enabled) override { m_enabled = enabled && m_claimed; }
    int PrintNormal(int station, const QByteArray& data) override;
    int Close() override;
    QString target() const override { return m_target; }
    QString errorString() const override { return m_error; }
    // A sheet not taken whole within this time fails with Opos::Timeout.
    void setWriteTimeout(int ms) { m_writeTimeoutMs = ms; }

private:
    void release();

    PrinterRoutes m_routes;
    QString m_target;
    QString m_error;
    bool m_open = false;
    bool m_claimed = false;
    bool m_enabled = false;
    int m_writeTimeoutMs = 5000;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QTcpSocket> m_socket;
};

// The printers of the main window: the receipt printer's serial port and device layer,
// and where the settings file sends labels and A4 sheets.
class StationPrinters
{
public:
    explicit StationPrinters(PrinterRoutes routes = {});
    ~StationPrinters();
    SerialBillPort& billprint1() { return m_serial; }
    PosPrinter& MainOPOSPrinter1() { return *m_pos; }
    void setPosPrinter(std::unique_ptr<PosPrinter> printer) { m_pos = std::move(printer); }
    const PrinterRoutes& routes() const { return m_routes; }
    // New entries of the settings file take effect on the next sheet.
    void setRoutes(PrinterRoutes routes);

private:
    PrinterRoutes m_routes;
    SerialBillPort m_serial;
    std::unique_ptr<PosPrinter> m_pos;
};

} // namespace velmora
