#pragma once
// Trading partners: the list rows, the choices of the record window, and storing,
// changing and deleting one partner. Plain rows of text cells, ready for a grid.

#include "core/database.h"

#include <QList>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace velmora {

class GridModel;

// Columns of the partner list grdmember.
namespace MemberCol {
enum : int {
    Srl = 0,
    Company = 1,
    Tel = 2,
    Hp = 3,
    Income = 4,
    TotalTab = 5,
    LastPayPrice = 6,
    TotalDiscount = 7,
    LevelName = 8,
    Name = 9,
    FactoryType = 10,
    Sunday = 11, // .. Saturday = 17
    Manager = 18,
    Address = 19,
    Regdate = 20,
    DiscountCheck = 21,
    RegType = 22,
    UserType = 23,
    Count = 24
};
}

QStringList MemberHeaders();
QList<int> MemberWidths();

// What the partner lists (grdmember, and the search's) share: the headers and widths
// given, codes and dates centred, money right-aligned with separators, nothing editable.
void SetUpPartnerGrid(GridModel& m, const QStringList& headers, const QList<int>& widths);

// A value stored in a column and the name a combo box shows for it.
struct Choice
{
    QString value, name;
};

// Levels a partner of the kind can take: suppliers (1) every supplier level, customers
// the customer levels 71 to 100.
QList<Choice> LevelChoices(Database& db, qint64 userType);
QList<Choice> GroupChoices(Database& db);
QList<Choice> ManagerChoices(Database& db);

struct MemberFilter
{
    QString level;            // empty: every level
    qint64 kind = 0;          // 0: both kinds
    QString allow;            // "Y", "N" or empty
    QString factory;          // "Y", "N" or empty
    QString keyword;          // start of company, name, telephone or mobile
    bool waitingOnly = false; // only sign-ups that wait for approval (WaitingSignUpsFilter)
};

std::vector<QStringList> MemberRows(Database& db, const MemberFilter& filter);
std::optional<QStringList> MemberRowOf(Database& db, qint64 memberSrl);

// The six address parts joined by single blanks and trimmed.
QString JoinAddress(const QStringList& parts);
// "YYYY-MM-DD" for an eight-digit date; any other stored text as it stands.
QString RegdateText(const QString& regdate);

struct PartnerRecord
{
    qint64 memberSrl = 0; // 0: a new partner
    qint64 userType = 2;  // 1 supplier, 2 customer
    QString userId;
    QString password; // as typed; on a change an empty one keeps the stored password
    QString name, company, income, tel, hp;
    QString zipcode, sido, gugun, dong, ri, bunji, apt;
    QString allow = QStringLiteral("Y"), level, group = QStringLiteral("0"), manager;
    std::array<bool, 7> weekdays{}; // Sunday first
    bool factory = false;
};

// The stored partner with an empty password: the stored hash never leaves the database.
std::optional<PartnerRecord> LoadPartner(Database& db, qint64 memberSrl);
bool IdTaken(Database& db, const QString& userId);

enum class PartnerSaveOutcome { Saved, IdTaken, TelTaken, Missing };

struct PartnerSaveResult
{
    PartnerSaveOutcome outcome = PartnerSaveOutcome::Saved;
    qint64 memberSrl = 0;
    QString otherName{}, otherCompany{}; // the partner that holds the telephone
};

// The checks for a free ID and telephone and the insert are one step for every
// workstation and the ordering app's sign-up. Throws DbError after rolling back.
PartnerSaveResult InsertPartner(Database& db, const PartnerRecord& rec);
PartnerSaveResult UpdatePartner(Database& db, const PartnerRecord& rec);

enum class PartnerDeleteGuard { Allowed, OpenOrders, Receivable };
PartnerDeleteGuard CheckPartnerDelete(Database& db, qint64 memberSrl);
// Frees the ID and telephone and drops the partner's discounts and last prices; the
// guards are checked again inside the transaction. Throws DbError after rolling back.
PartnerDeleteGuard DeletePartner(Database& db, qint64 memberSrl);

// Partners the ordering app signed up that still wait for the office: customers not yet
// approved and not deleted.
MemberFilter WaitingSignUpsFilter();
// Approves those of `srls` that still wait, in one step; returns how many.
int ApproveWaitingPartners(Database& db, const QList<qint64>& srls);
struct WaitingDeleteResult
{
    int deleted = 0;
    int kept = 0; // approved meanwhile, or with orders, settlements or a receivable
};
// Deletes those of `srls` that still wait and never traded, in one step.
WaitingDeleteResult DeleteWaitingPartners(Database& db, const QList<qint64>& srls);

} // namespace velmora
