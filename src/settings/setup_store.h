#pragma once
// What the settings window reads and writes: this workstation's printer rows, the A4
// preview shared by all PCs, the TMS server and rack rows, and the staff records.

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class Database;
struct Station;

struct SetupValues
{
    QString billPort = QStringLiteral("없음"), billSpeed = QStringLiteral("br115200");
    QString billOutput = QStringLiteral("DIRECT"), billExtraLines = QStringLiteral("0");
    QString a4Preview = QStringLiteral("사용안함");
    QString labelUse = QStringLiteral("N"), labelWidth = QStringLiteral("80"),
            labelHeight = QStringLiteral("40");
    QString tmsServerIp;
    QString tmsPort; // setup_key2 of the 'outserverip' row the TMS link connects to
    QString rackRow = QStringLiteral("4");
    // The shop row's kind and line of business (업태, 종목), printed on statements.
    QString shopUptae, shopJongmok;
    bool billFound = false; // the workstation's 'billprint' row was there
};

// Reads every value it can; a failed read leaves that value at its default.
SetupValues DefaultSetupLoad(Database& db, const QString& workstationId);

// A value outside its range: the field ("labelwidth", "labelheight", "rackrow", "tmsport")
// and the message naming it.
struct SetupProblem
{
    QString field, text;
};
// Label sizes 1 to 999 mm; rack levels 1 to 99 (a text without any digit means 4); the
// TMS port 1 to 65535 or empty.
std::optional<SetupProblem> CheckSetupValues(const SetupValues& values);

struct SetupSaveResult
{
    std::optional<SetupProblem> refused; // nothing stored
    bool billPortOpened = true;          // false: the receipt port could not be opened, printing is off
};

// Checks the values, writes them in one transaction and, once committed, runs `afterCommit`
// (the settings file's entries) and copies them into the station (all but the A4 preview,
// which waits for the next start). The TMS port goes into the 'outserverip' row the link
// reads, created with the TMS address when missing; an empty port changes nothing there.
// Throws DbError with nothing stored.
SetupSaveResult DefaultSetupSave(Station& station, const SetupValues& values,
                                 const std::function<void()>& afterCommit = {});

// "02-1234-5678" -> {"02", "1234", "5678"}; a number without both "-" fills the first
// field only, so saving it back never multiplies it.
QList<QString> SplitTelephone(const QString& number);
// The non-empty fields joined with "-".
QString JoinTelephone(const QList<QString>& fields);

struct StaffRow
{
    qint64 srl = 0;
    QString name, tel, hp, level, levelName, position, address;
};

// Staff whose level is a staff level (kind 3) numbered at least minLevel, by level and name.
std::vector<StaffRow> OfficeManLoad(Database& db, qint64 minLevel);

struct StaffRecord
{
    QString name, password, position, level, tel, hp;
    QString zipcode, sido, gugun, dong, ri, bunji, apt;
};

// The stored record without its password (the window never holds the hash).
std::optional<StaffRecord> ReadStaff(Database& db, qint64 srl);

enum class StaffSaveResult { Saved, NoName, NoLevel, NoPassword, PasswordTooShort, PasswordTaken };

// Adds (srl 0; the new number in *newSrl) or changes a staff member in one transaction.
// An empty password on a change keeps the stored one. Refuses a missing level, a new
// member without password, an empty name, a new password shorter than
// kMinStaffPasswordLength and a password another staff member logs in with. Throws
// DbError with nothing stored.
StaffSaveResult SaveStaff(Database& db, qint64 srl, const StaffRecord& record, qint64* newSrl = nullptr);

enum class StaffDeleteResult {
    Deleted,
    Missing,  // deleted meanwhile
    Self,     // the staff member logged in here
    InRecords // named on stored orders or collections: those must keep a staff member to show
};

// Deletes a staff member with an audit row, in one transaction, unless refused.
// Throws DbError with nothing changed.
StaffDeleteResult DeleteStaff(Database& db, qint64 srl, qint64 byStaffSrl, const QString& byStaffName);

} // namespace velmora
