#pragma once
// Texts for the picking system, kept in the database until the device hub has sent them.
// What the office does to an order in picking (send, sequence change, cancel, confirmation)
// stores its text in the transaction that changes the order; the hub sends the stored texts
// in the order they were stored and marks them sent. A hub that is restarting, or that
// reconnects to a restarted database server, sends what waits once it is back, so no text
// is lost and none goes twice.

#include <QStringList>

namespace velmora {

class Database;

// A text waits this long for a picking connection; then it is dropped (a centre that
// picks by phone only never connects a picking system, and a late one must not be flooded
// with old work).
inline constexpr int kPickingTextKeepMinutes = 60;

// Stores a text for the picking system in the open transaction (or one of its own). On
// PostgreSQL the hub hears on the picking channel once it commits. Throws DbError.
void StorePickingText(Database& db, const QString& text);

// The hub's side: the waiting texts, oldest first, marked sent (texts that waited too long
// marked dropped); the caller sends them at once. Throws DbError (nothing marked).
QStringList TakePickingTexts(Database& db);

// Whether a text waits (one cheap look; the hub's periodic check).
bool PickingTextsWaiting(Database& db);

} // namespace velmora
