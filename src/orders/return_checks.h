#pragma once
// Returns that a centre would want to look at twice before booking: more pieces than were
// ever delivered to the partner (less what came back already), goods never delivered to
// it, or a price of 0. Such returns can be right (goods bought elsewhere, a free
// replacement), so they are asked about, never refused.

#include "orders/order_save.h"

#include <QList>
#include <QString>

namespace velmora {

class Database;

struct ReturnQuestion
{
    qsizetype line = -1; // index into the order's lines
    QString text;
};

// The questions for a return (sale type 1), in line order; none for an outbound order.
// Reads the partner's delivered and returned pieces of the lines' goods. Throws DbError.
QList<ReturnQuestion> ReturnQuestions(Database& db, const SaleOrder& order);

// "은" after a word that ends in a consonant as it is read, else "는" ("100g" reads
// "그램": 은); "은(는)" where the ending cannot be told.
QString TopicParticle(const QString& word);

} // namespace velmora
