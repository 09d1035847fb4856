#pragma once
// Staff passwords in the database: staff log in by password alone, so the one shared
// look-up finds the row by a keyed digest (one indexed query) and checks at most one
// salted hash. The login window, the PDA and the picking phones all log in through it.

#include "core/database.h"

#include <QString>
#include <optional>
#include <vector>

namespace velmora {

// This station has no staff password key file, or not the centre's: no staff member can
// log in here until it has. The text says which file and what to do.
class StaffKeyError : public DbError
{
public:
    using DbError::DbError;
};

// A new or changed staff password has at least this many characters: staff log in by
// password alone, so a short one is found by trying.
constexpr int kMinStaffPasswordLength = 6;
// The message for a password shorter than that.
QString StaffPasswordTooShortMessage();

struct StaffMatch
{
    qint64 srl = 0;
    QString name; // trimmed
    QString level;
    QString hp;
};

// The staff member whose password this is (already trimmed by the caller), or none. A row
// still holding clear text, weaker hash parameters or no digest is stored anew on the way
// (in a transaction of its own; a failure there leaves the login standing).
std::optional<StaffMatch> FindStaffByPassword(Database& db, const QString& password);

// The same login in three steps, for a thread that serves devices and must not wait on a
// salted hash: the rows to try (database, quick), the check (slow; any thread, touches no
// database), and storing a hash made anew (database). FindStaffByPassword is the three in a row.
struct StaffLoginPlan
{
    enum class Kind {
        Digest, // found by its digest; stored anew only when its hash is weaker than today's
        Clear,  // clear text equal to the password; stored hashed
        Legacy, // a hash without a digest, tried in turn; stored with its digest
    };
    struct Row
    {
        StaffMatch staff;
        QString stored;
        Kind kind = Kind::Digest;
    };
    QString password;
    std::vector<Row> rows; // in the order they are tried
};
struct StaffLoginCheck
{
    int row = -1;    // the row that matched; -1: none
    QString newHash; // to store for it; empty: nothing to store
};
StaffLoginPlan PlanStaffLogin(Database& db, const QString& password);
StaffLoginCheck CheckStaffLogin(const StaffLoginPlan& plan);
// CheckStaffLogin's answer when it needs no salted hash (a login this process has seen, a
// password that no row's digest knows); none when only the slow check can tell.
std::optional<StaffLoginCheck> QuickStaffLogin(const StaffLoginPlan& plan);
// The staff member of the check, after storing its new hash (in a transaction of its own,
// only when the row still holds what the plan read; a failure there leaves the login standing).
std::optional<StaffMatch> FinishStaffLogin(Database& db, const StaffLoginPlan& plan,
                                           const StaffLoginCheck& check);

// The digest stored beside the hash; the database's key is made on first use.
QString StaffPasswordDigest(Database& db, const QString& password);

// Stores the password of officeman `srl` as salted hash plus digest; joins an open transaction.
void StoreStaffPassword(Database& db, qint64 srl, const QString& password);

// The officeman_srl of another staff member who logs in with this password, or 0.
qint64 StaffUsingPassword(Database& db, const QString& password, qint64 exceptSrl);

} // namespace velmora
