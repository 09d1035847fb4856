/*
 * Stands in for the picking actions behind the phone protocol: each call is noted as one line of
 * text in a shared list, in the order made, and the scripted fields decide the answer. Tests may
 * change those fields between requests.
 */
#pragma once
// Picking actions that record what the phones asked for and answer as scripted.

#include "core/database.h"
#include "picking/picking_actions.h"

#include <QStringList>

namespace velmora::test {

class FakePickingActions : public PickingActions
{
public:
    bool confirmPicking(const QString& regdate, const QString& saleNo, const QString& position,
                        const QString& staffSrl) override
    {
        calls << QStringLiteral("confirm %1 %2 %3 %4").arg(regdate, saleNo, position, staffSrl);
        // The call is noted before the throw, so a failed confirmation still shows in the list.
        // Throwing takes precedence over confirmResult.
        if (confirmThrows)
            throw DbError(QStringLiteral("confirmation failed"));
        return confirmResult;
    }
    void linePicked(const QString& memberSrl, const QString& regdate, const QString& saleNo) override
    {
        calls << QStringLiteral("picked %1 %2 %3").arg(memberSrl, regdate, saleNo);
    }
    bool printOrderSheet(const QString& regdate, const QString& saleNo, int recordState,
                         int direction) override
    {
        calls << QStringLiteral("print %1 %2 %3 %4").arg(regdate, saleNo).arg(recordState).arg(direction);
        return printResult;
    }

    QStringList calls;
    bool confirmResult = true;
    bool confirmThrows = false;
    bool printResult = true;
};

} // namespace velmora::test
