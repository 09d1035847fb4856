/*
 * Sets up the common starting point of partner tests: a pinned clock, the station's staff member
 * and the lookup rows partners refer to. The constructor fills the database before a test opens a
 * window, and tests read stored results back through value.
 */
#pragma once
// A partner database with customer and supplier levels, groups and staff, and a station.

#include "board/order_board_listener.h"
#include "core/station.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

namespace velmora::test {

struct PartnerFixture
{
    // The order matters: station is built from t and dialogs, and db from t, so these must be
    // declared first.
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};
    NullOrderBoard board;
    Database& db = t.db();

    PartnerFixture()
    {
        db.pinClock(QDateTime(QDate(2024, 3, 15), QTime(9, 8, 7)));
        // Number and name match officeman row 2 inserted below, and ledger rows are expected to
        // carry them.
        station.StaffSrl = QStringLiteral("2");
        station.StaffName = QStringLiteral("김직원");
        station.StaffLevel = QStringLiteral("1");
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_level" (member_level_srl, name, user_type) VALUES
            (71, '일반', 2), (75, '우수', 2), (80, '신규', 2), (112, '입고처', 1), (1, '사장', 3), (5, '직원', 3))"));
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name, group_type) VALUES
            (0, '그룹 미설정', 0), (1, '강남', 0), (2, '강북', 0))"));
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_level) VALUES
            (1, '관리자', 1), (2, '김직원', 5))"));
    }

    QString value(const QString& sql, const Params& p = {}) { return db.QueryValue(sql, p); }
};

} // namespace velmora::test
