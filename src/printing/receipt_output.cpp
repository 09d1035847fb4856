/*
 * Resolves the program's printer names to real devices on this PC and carries receipt bytes to
 * them over one of two channels. readPrinterRoutes reads the settings file once into a map; both
 * channels keep their own copy of it, so later edits of the file count only after setRoutes. The
 * serial channel is configured once and stays open between writes. The device layer goes through
 * Open, ClaimDevice, enabling, PrintNormal and Close, and PrintNormal refuses while the claim or
 * the enabling is missing. Both channels bound a write by a deadline and report failure by their
 * return value, not by throwing.
 */
#include "printing/receipt_output.h"

#include "core/text.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

// A sheet is a few kilobytes; a printer that takes none of it within this time is stuck
// (out of paper, a hung line), and the caller must hear so instead of waiting for it.
constexpr int WriteTimeoutMs = 5000;
// Reaching a network printer takes longer than the claim's wait for another holder.
constexpr int ConnectTimeoutMs = 3000;
constexpr quint16 RawPrintPort = 9100;

} // namespace

// ---------------------------------------------------------------- routes

QString PrinterRoutes::serialDevice(const QString& port) const
{
    // readPrinterRoutes stores its keys upper-cased, so the lookup must be too: " com3 " finds the
    // entry COM3.
    const QString key = port.trimmed().toUpper();
    const QString mapped = keys.value(key).trimmed();
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return key;
#else
    // COM numbers start at 1 and ttyS numbers at 0, hence the minus one; the max keeps the device
    // number from going negative.
    return QStringLiteral("/dev/ttyS%1").arg(std::max(0, TextToInt(key) - 1));
#endif
}

QString PrinterRoutes::deviceTarget(const QString& logicalName) const
{
    return keys.value(logicalName.trimmed().toUpper()).trimmed();
}

QString PrinterRoutes::labelPrinter() const
{
    const QString name = keys.value(QStringLiteral("LABEL")).trimmed();
    // A blank entry counts as a missing one, so the default name covers both.
    return name.isEmpty() ? QStringLiteral("SEWOO Label Printer") : name;
}

QString PrinterRoutes::a4Output() const
{
    return keys.value(QStringLiteral("A4")).trimmed();
}

PrinterRoutes readPrinterRoutes(const QString& settingsPath)
{
    PrinterRoutes r;
    // An empty map is a usable result: serial ports and the label printer fall back to their
    // defaults, while device targets and the A4 output come back empty.
    if (settingsPath.isEmpty() || !QFile::exists(settingsPath))
        return r;
    QSettings s(settingsPath, QSettings::IniFormat);
    // The groups are walked and compared by hand because a direct beginGroup would miss
    // "[Printer]" where QSettings is case-sensitive.
    for (const QString& group : s.childGroups()) {
        if (group.compare(QStringLiteral("PRINTER"), Qt::CaseInsensitive) != 0)
            continue;
        s.beginGroup(group);
        // Upper-casing can make two keys equal; the one inserted later then replaces the earlier.
        for (const QString& key : s.childKeys())
            r.keys.insert(key.toUpper(), s.value(key).toString());
        s.endGroup();
    }
    return r;
}

std::optional<qint32> BaudRateFor(const QString& speed)
{
    // Built on the first call and matched exactly, including case. An unknown text gives nullopt,
    // which configure takes as "keep the rate the port has".
    static const QHash<QString, qint32> rates{
        {QStringLiteral("br110"), 110},       {QStringLiteral("br300"), 300},
        {QStringLiteral("br600"), 600},       {QStringLiteral("br1200"), 1200},
        {QStringLiteral("br2400"), 2400},     {QStringLiteral("br4800"), 4800},
        {QStringLiteral("br9600"), 9600},     {QStringLiteral("br14400"), 14400},
        {QStringLiteral("br19200"), 19200},   {QStringLiteral("br38400"), 38400},
        {QStringLiteral("br56000"), 56000},   {QStringLiteral("br57600"), 57600},
        {QStringLiteral("br115200"), 115200}, {QStringLiteral("br128000"), 128000},
        {QStringLiteral("br256000"), 256000}};
    const auto it = rates.constFind(speed);
    if (it == rates.constEnd())
        return std::nullopt;
    return *it;
}

// ---------------------------------------------------------------- serial port

SerialBillPort::SerialBillPort(PrinterRoutes routes) : m_routes(std::move(routes))
{
    m_port.setBaudRate(QSerialPort::Baud115200);
}

bool SerialBillPort::configure(const QString& port, const QString& speed)
{
    // The old port is let go first, so the settings below belong to the next open and a failed
    // open leaves nothing connected.
    m_port.close();
    if (const std::optional<qint32> rate = BaudRateFor(speed))
        m_port.setBaudRate(*rate);
    m_port.setPortName(m_routes.serialDevice(port));
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(8192);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    // Adapters and pseudo-terminals without modem lines refuse these; nothing depends on them.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    // A refused modem line leaves an error on the port; this clears it, so a successful configure
    // does not end with a stale errorString.
    readLineStatus();
    return true;
}

void SerialBillPort::close()
{
    m_port.close();
}

bool SerialBillPort::write(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return false;
    // QSerialPort only queues the bytes here; the loop below is what drives them out.
    if (m_port.write(bytes) != bytes.size())
        return false;
    const QDeadlineTimer deadline(WriteTimeoutMs);
    // The deadline is one budget for the whole sheet: after a wait of 3000 ms the next may last
    // 2000 ms at most. A false result can therefore follow a partly printed sheet.
    while (m_port.bytesToWrite() > 0)
        if (deadline.hasExpired() || !m_port.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    return true;
}

void SerialBillPort::readLineStatus()
{
    // Called for its effect on the line, so the result is dropped. On a closed port the query
    // would itself raise an error, hence the check.
    if (m_port.isOpen())
        m_port.pinoutSignals();
    m_port.clearError();
}

// ---------------------------------------------------------------- device layer

DevicePosPrinter::DevicePosPrinter(PrinterRoutes routes) : m_routes(std::move(routes)) {}

DevicePosPrinter::~DevicePosPrinter()
{
    release();
}

int DevicePosPrinter::Open(const QString& deviceName)
{
    // Dropping any earlier claim first lets Open be called again at any point. Only the name is
    // resolved here; the device is first touched by ClaimDevice, so Success does not mean that the
    // printer can be reached.
    release();
    m_open = false;
    m_error.clear();
    m_target = m_routes.deviceTarget(deviceName);
    if (m_target.isEmpty()) {
        // With no target found, the logical name stands in, so target() still has something to
        // show beside the error.
        m_target = deviceName;
        m_error = QStringLiteral("no [PRINTER] %1 entry in the settings file").arg(deviceName);
        return Opos::NoExist;
    }
    m_open = true;
    return Opos::Success;
}

int DevicePosPrinter::ClaimDevice(int timeoutMs)
{
    if (!m_open)
        return Opos::Closed;
    // A repeated claim keeps the existing connection and lock.
    if (m_claimed)
        return Opos::Success;
    if (m_target.startsWith(QStringLiteral("tcp://"), Qt::CaseInsensitive)) {
        const QUrl url(m_target);
        m_socket = std::make_unique<QTcpSocket>();
        // RawPrintPort applies only when the target names no port of its own.
        m_socket->connectToHost(url.host(), quint16(url.port(RawPrintPort)));
        // A claim with 1000 ms still gets 3000 ms to connect; one with 5000 ms keeps its 5000.
        if (!m_socket->waitForConnected(std::max(timeoutMs, ConnectTimeoutMs))) {
            m_error = m_socket->errorString();
            m_socket.reset();
            return Opos::NoHardware;
        }
        m_claimed = true;
        return Opos::Success;
    }
    m_file = std::make_unique<QFile>(m_target);
#ifdef Q_OS_UNIX
    // Non-blocking, so neither a device that never answers the open (a FIFO nobody reads)
    // nor one that stops taking bytes can hold the caller past the write deadline.
    const int fd = ::open(QFile::encodeName(m_target).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    // O_APPEND does the appending: QFile's own Append would seek, which a FIFO refuses.
    if (fd < 0 || !m_file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        m_error = fd < 0 ? QString::fromLocal8Bit(::strerror(errno)) : m_file->errorString();
        // The QFile owns the descriptor only once its open has succeeded, so a refused one is
        // closed by hand. The error text is taken before the reset destroys its source.
        if (fd >= 0 && !m_file->isOpen())
            ::close(fd);
        m_file.reset();
        return Opos::NoHardware;
    }
#else
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file->errorString();
        m_file.reset();
        return Opos::NoHardware;
    }
#endif
#ifdef Q_OS_UNIX
    // Another program holding the printer keeps its lock until its sheet is done.
    const QDeadlineTimer deadline(timeoutMs);
    // A blocking flock could not keep to timeoutMs, so the lock is tried every 10 ms; a timeout of
    // 0 means a single try. The lock is advisory and holds off only programs that also use flock.
    while (::flock(m_file->handle(), LOCK_EX | LOCK_NB) != 0) {
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("the printer is held by another program");
            m_file.reset();
            return Opos::Timeout;
        }
        QThread::msleep(10);
    }
#endif
    m_claimed = true;
    return Opos::Success;
}

int DevicePosPrinter::PrintNormal(int station, const QByteArray& data)
{
    // A claim implies that exactly one of m_socket and m_file is set, which the code below relies
    // on when it uses m_file without a check.
    if (!m_claimed)
        return Opos::NotClaimed;
    if (!m_enabled)
        return Opos::Disabled;
    if (station != Opos::ReceiptStation)
        return Opos::Illegal;
    const QDeadlineTimer deadline(m_writeTimeoutMs);
    if (m_socket) {
        if (m_socket->write(data) != data.size()) {
            m_error = m_socket->errorString();
            return Opos::Failure;
        }
        while (m_socket->bytesToWrite() > 0) {
            // A spent deadline and a failed connection both return Timeout; m_error tells them
            // apart.
            if (deadline.hasExpired() || !m_socket->waitForBytesWritten(int(deadline.remainingTime()))) {
                m_error = deadline.hasExpired() ? QStringLiteral("the printer took no bytes in %1 ms").arg(m_writeTimeoutMs)
                                                : m_socket->errorString();
                return Opos::Timeout;
            }
        }
        return Opos::Success;
    }
#ifdef Q_OS_UNIX
    const int fd = m_file->handle();
    qsizetype done = 0;
    while (done < data.size()) {
        // A device may take only part of the data: if 1024 of 3000 bytes go, the next write starts
        // at offset 1024.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_error = QString::fromLocal8Bit(::strerror(errno));
            return Opos::Failure;
        }
        // The device is full for now. poll sleeps until it takes bytes again or the time is up; if
        // poll itself fails, the loop returns to write, which reports a real device error.
        pollfd p{fd, POLLOUT, 0};
        const int left = int(deadline.remainingTime());
        if (deadline.hasExpired() || ::poll(&p, 1, left) == 0) {
            m_error = QStringLiteral("the printer took no bytes in %1 ms").arg(m_writeTimeoutMs);
            return Opos::Timeout;
        }
    }
    return Opos::Success;
#else
    if (m_file->write(data) != data.size()) {
        m_error = m_file->errorString();
        return Opos::Failure;
    }
    return Opos::Success;
#endif
}

int DevicePosPrinter::Close()
{
    // m_target and m_error survive the close, so a caller can still report a failure afterwards.
    release();
    m_open = false;
    return Opos::Success;
}

void DevicePosPrinter::release()
{
    m_enabled = false;
    m_claimed = false;
    if (m_socket) {
        // Disconnecting lets queued bytes go out first; the wait gives them up to a second without
        // letting a dead printer hold the caller for longer.
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(1000);
        m_socket.reset();
    }
    m_file.reset(); // closing drops the lock
}

// ---------------------------------------------------------------- the pair

StationPrinters::StationPrinters(PrinterRoutes routes)
    : m_routes(routes), m_serial(routes), m_pos(std::make_unique<DevicePosPrinter>(routes))
{
}

StationPrinters::~StationPrinters() = default;

// The serial port keeps its present connection until the next configure. A replaced device layer
// starts closed, unclaimed and with the default write timeout, and references taken earlier from
// MainOPOSPrinter1 are no longer valid.
void StationPrinters::setRoutes(PrinterRoutes routes)
{
    m_routes = routes;
    m_serial.setRoutes(routes);
    // A printer put in by a test stays; the device layer learns the new targets.
    if (dynamic_cast<DevicePosPrinter*>(m_pos.get()))
        m_pos = std::make_unique<DevicePosPrinter>(std::move(routes));
}

} // namespace velmora
