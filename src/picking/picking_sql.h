#pragma once
// What the picking routines share about locking.

#include "core/database.h"

namespace velmora::picking {

// Every change of the picking sequence (send, reorder, cancel, confirmation) holds this
// key first, so two stations never hand out one number or shift the same positions.
inline const QString kSequenceLock = QStringLiteral("picking.sequence");

// Row lock of a SELECT on PostgreSQL; SQLite writers are serialised by BEGIN IMMEDIATE.
inline QString forUpdate(const Database& db, const QString& of = {})
{
    if (db.dialect() != Dialect::PostgreSQL)
        return {};
    return of.isEmpty() ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR UPDATE OF ") + of;
}

// Checked money and quantity arithmetic: an overflow fails the change like a database error.
inline qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw DbError(QStringLiteral("amount out of range"));
    return r;
}

inline qint64 checkedMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw DbError(QStringLiteral("amount out of range"));
    return r;
}

} // namespace velmora::picking
