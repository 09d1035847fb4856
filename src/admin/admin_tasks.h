#pragma once
// What the administration tool does and the program never does: create or upgrade the
// schema, keep the shop row, add staff and set their passwords, hash stored clear-text
// passwords. Refusals come as AdminError with a text fit to show as it stands;
// database failures stay DbError.

#include "core/database.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace velmora {

class AdminError : public std::runtime_error
{
public:
    explicit AdminError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

struct InitResult
{
    int fromVersion = 0;
    int toVersion = 0;
    int levelsCreated = 0;
};

// Applies the migrations above the stored version and creates the missing standard level
// rows. Refuses a database that holds tables but no schema version, and one whose version
// is newer than this build knows.
InitResult initDatabase(Database& db);
// Refuses unless the schema is at this build's version.
void requireCurrentSchema(Database& db);

// Customer levels 71..100 (kind 2), supplier level 111 (kind 1), online price kinds
// 91..110 (kind 0) and staff levels 1..3 (kind 3). Inserts only the missing rows and
// returns how many; names already there stay as the staff renamed them.
int createStandardLevels(Database& db);

// The shop's identity. A null text leaves the stored column as it is on update.
struct ShopInfo
{
    QString name, tel, ceo, bizno, fax, zipcode, address;
    QString uptae, jongmok; // 업태, 종목
};
// Creates the single Tshop_setup row or updates it; true when it was created.
bool saveShop(Database& db, const ShopInfo& shop);

struct StaffInfo
{
    QString name;
    QString password; // clear text; stored hashed
    QString tel, hp, position;
    std::optional<qint64> level; // default: 1 for the first staff member, else 3
};

struct StaffAdded
{
    qint64 srl = 0;
    qint64 level = 0;
};

// Why a staff password cannot be used (empty when it can). Staff log in with the
// password alone and the login trims what is typed, so blanks around it could never match.
QString staffPasswordProblem(const QString& password);
// Adds an officeman row with the password hashed. Refuses a password another staff
// member already logs in with: the login could not tell the two apart.
StaffAdded addStaff(Database& db, const StaffInfo& staff);
void setStaffPassword(Database& db, qint64 officemanSrl, const QString& password);

struct PasswordUpgrade
{
    int staffHashed = 0; // rows turned from clear text into hashes
    int partnersHashed = 0;
    int staffAlready = 0; // rows that were hashed before
    int partnersAlready = 0;
};
// Hashes every clear-text officeman.man_password and member.user_password in one
// transaction. Empty passwords (deleted partners) stay empty.
PasswordUpgrade upgradePasswords(Database& db);

// hashPassword of each text, spread over the processor's cores.
QStringList hashPasswords(const QStringList& passwords);

} // namespace velmora
