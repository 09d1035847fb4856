#pragma once
// What the settings window reads and writes: this workstation's printer rows, the A4
// preview shared by all PCs, the TMS server and rack rows, and the staff records.

#include <QList>
#include <QString>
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

// Writes the values in one transaction and copies them into the station (all but the A4
// preview, which waits for the next start). Throws DbError with nothing stored.
void DefaultSetupSave(Station& station, const SetupValues& values);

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

enum class StaffSaveResult { Saved, NoLevel, NoPassword, PasswordTaken };

// Adds (srl 0; the new number in *newSrl) or changes a staff member in one transaction.
// An empty password on a change keeps the stored one. Refuses a missing level, a new
// member without password and a password another staff member logs in with. Throws
// DbError with nothing stored.
StaffSaveResult SaveStaff(Database& db, qint64 srl, const StaffRecord& record, qint64* newSrl = nullptr);

} // namespace velmora
