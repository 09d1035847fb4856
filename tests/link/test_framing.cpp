/*
 * Checks the text rules beneath the device protocols, without sockets or a database: cutting text
 * into items, building a Request from them, matching a request's identity against the login, and
 * forming the NO reply. SplitItems is the base. parseRequest() follows the same quote and
 * separator rules for "^" and "|", and RequestFramer, fed piece by piece, must agree with a single
 * SplitItems over "$". Most tests are tables, with a _data slot supplying the rows for the slot of
 * the same name.
 */
#include "link/framing.h"
#include "link/protocol.h"

#include <QRandomGenerator>
#include <QTest>

using namespace velmora;

class TestFraming : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitItems_data()
    {
        QTest::addColumn<QString>("separators");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        const QString f = QStringLiteral("|");
        QTest::newRow("plain") << f << "a|b|c" << QStringList{"a", "b", "c"};
        // Empty items don't exist: a run of separators counts as one, so a field left empty moves
        // all later fields down by one index.
        QTest::newRow("doubled separator shifts") << f << "a||b" << QStringList{"a", "b"};
        QTest::newRow("leading and trailing") << f << "|a|b|" << QStringList{"a", "b"};
        // Blanks are skipped only while no item has begun; "a " keeps the one behind it.
        QTest::newRow("blank before item skipped, after kept") << f << " a | b" << QStringList{"a ", "b"};
        // CR and LF end an item although they are not in the separator string.
        QTest::newRow("CR LF end an item") << f << "a\r\nb|c\n" << QStringList{"a", "b", "c"};
        // The quotes shield the separator and remain part of the item; removing them is not the
        // splitter's work.
        QTest::newRow("single quotes hold separator") << f << "'x|y'|z" << QStringList{"'x|y'", "z"};
        QTest::newRow("double quotes hold CR") << f << "\"x\ry\"|z" << QStringList{"\"x\ry\"", "z"};
        // Only the character that opened a stretch closes it. If the double quote counted here,
        // the stretch would not end at the second single quote and "c" would be swallowed.
        QTest::newRow("other quote inside stretch") << f << "'a\"|b'|c" << QStringList{"'a\"|b'", "c"};
        // There is no fallback for a missing closing quote: the separators after it are taken as
        // text up to the end.
        QTest::newRow("unclosed quote runs to end") << f << "a'b|c|d" << QStringList{"a'b|c|d"};
        QTest::newRow("quote mid item") << f << "ab'c|d'e|f" << QStringList{"ab'c|d'e", "f"};
        // Yields an empty list, not a list holding one empty string.
        QTest::newRow("only separators") << f << "|||  \r\n" << QStringList{};
        QTest::newRow("empty") << f << "" << QStringList{};
        // The string is a set of characters, each of which separates by itself.
        QTest::newRow("several separators") << QStringLiteral("^|") << "a^b|c" << QStringList{"a", "b", "c"};
        QTest::newRow("korean") << f << QStringLiteral("홍길동|사과 1박스")
                                << QStringList{"홍길동", "사과 1박스"};
    }
    void splitItems()
    {
        QFETCH(QString, separators);
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitItems(separators, text), items);
    }

    void parseRequest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<QStringList>>("parts");
        QTest::newRow("header and body")
            << "OUTPS0003|5^0|가나"
            << "OUTPS0003" << QList<QStringList>{{"OUTPS0003", "5"}, {"0", "가나"}};
        QTest::newRow("header only") << "OUTPS0000|5"
                                     << "OUTPS0000" << QList<QStringList>{{"OUTPS0000", "5"}};
        // The doubled "^" collapses like any separator, so "x" is part 1 and not part 2.
        QTest::newRow("empty part dropped") << "SMPL0004^^x"
                                            << "SMPL0004" << QList<QStringList>{{"SMPL0004"}, {"x"}};
        // Only code() trims; the field in the header keeps its blank.
        QTest::newRow("code trimmed") << "OUTPS0000 |5"
                                      << "OUTPS0000" << QList<QStringList>{{"OUTPS0000 ", "5"}};
        QTest::newRow("quoted caret stays in part") << "A^'b^c'|d"
                                                    << "A" << QList<QStringList>{{"A"}, {"'b^c'", "d"}};
        // A part of separators only keeps its place with no fields; no input leaves the
        // request without a header part.
        QTest::newRow("fieldless part") << "A^|^b"
                                        << "A" << QList<QStringList>{{"A"}, {}, {"b"}};
        QTest::newRow("nothing") << "^^"
                                 << "" << QList<QStringList>{{}};
    }
    void parseRequest()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QList<QStringList>, parts);
        // The qualifier is needed because the slot has the same name and would hide the function.
        const Request r = velmora::parseRequest(text);
        QCOMPARE(r.code(), code);
        QCOMPARE(r.parts, parts);
        // Holds for "^^" too, where parts[0] exists but is empty.
        QCOMPARE(r.header(), parts[0]);
    }

    void identityMatches_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "5"
                              << "5" << true;
        QTest::newRow("blanks") << " 5 "
                                << "5" << true;
        QTest::newRow("other staff") << "6"
                                     << "5" << false;
        // The whole field is compared; a match on the beginning would let staff 55 pass as staff
        // 5.
        QTest::newRow("longer number") << "55"
                                       << "5" << false;
        QTest::newRow("empty field") << ""
                                     << "5" << false;
        QTest::newRow("telephone as stored") << "010-1234-5678"
                                             << "010-1234-5678" << true;
        QTest::newRow("other telephone") << "010-1234-5679"
                                         << "010-1234-5678" << false;
        // Hyphens make no difference, so a login stored as bare digits still matches the written
        // form.
        QTest::newRow("telephone digits only") << "010-1234-5678"
                                               << "01012345678" << true;
    }
    void identityMatches()
    {
        QFETCH(QString, field);
        QFETCH(QString, identity);
        QFETCH(bool, matches);
        // The smallest protocol that takes a request through the gate: no code is open, so the
        // identity is always checked, and it is expected in field 1 of the header.
        struct P : Protocol
        {
            QString replyPrefix() const override { return {}; }
            bool isOpenRequest(const QString&) const override { return false; }
            int identityField(const QString&) const override { return 1; }
            void handle(const Request&, RequestContext&) override {}
        } protocol;
        QCOMPARE(protocol.identityMatches(field, identity), matches);
        // Splitting affects what the gate sees. " 5 " arrives as "5 ", and the empty field
        // disappears, leaving a header of "CODE" alone with no field 1, which must be refused as
        // well.
        const Request r = velmora::parseRequest(QStringLiteral("CODE|") + field + QStringLiteral("^x"));
        QCOMPARE(passesLoginGate(protocol, r, ConnectionRecord{QStringLiteral("1"), identity, {}}), matches);
        // Without a stored identity nobody has logged in, so the gate refuses whatever the field
        // says.
        QVERIFY(!passesLoginGate(protocol, r, ConnectionRecord{QStringLiteral("1"), QString(), {}}));
    }

    void errorReplyCode_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reply");
        QTest::newRow("pda") << "OUTS"
                             << "OUTPS0007"
                             << "OUTS0007^NO$";
        QTest::newRow("phone") << "SMPS"
                               << "SMPL0020"
                               << "SMPS0020^NO$";
        QTest::newRow("order app") << "SMPOS"
                                   << "SMPOL0003"
                                   << "SMPOS0003^NO$";
        // Numbers shorter than four digits are filled with zeros on the left, 7 to 0007.
        QTest::newRow("short number padded") << "OUTS"
                                             << "OUTPS7"
                                             << "OUTS0007^NO$";
        // Four is a minimum width, so a longer number is not cut.
        QTest::newRow("five digits as they are") << "OUTS"
                                                 << "OUTPS12345"
                                                 << "OUTS12345^NO$";
        QTest::newRow("no digits") << "OUTS"
                                   << ""
                                   << "OUTS0000^NO$";
        // All digits of the code are collected wherever they stand: 1 and 2 give 12, then 0012.
        QTest::newRow("digits spread") << "OUTS"
                                       << "X1Y2"
                                       << "OUTS0012^NO$";
        QTest::newRow("beyond 32 bits") << "OUTS"
                                        << "OUTPS99999999999999"
                                        << "OUTS99999999999999^NO$";
        // These 24 digits fit no built-in integer type of 64 bits, so the digits have to be
        // carried over as text.
        QTest::newRow("beyond 64 bits") << "OUTS"
                                        << "OUTPS123456789012345678901234"
                                        << "OUTS123456789012345678901234^NO$";
    }
    void errorReplyCode()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, code);
        QFETCH(QString, reply);
        QCOMPARE(velmora::errorReplyCode(prefix, code), reply);
    }

    // However the text is cut into reads, the framer yields what one split of the whole
    // text yields.
    void framerMatchesOneSplitInAnyPieces()
    {
        // The first sample has a "$" inside quotes and an unfinished end, the second has empty
        // requests, line breaks and an unclosed quote, and the third ends exactly on its "$".
        const QStringList samples{
            QStringLiteral("OUTPS0000|5^x$OUTPS0003|5^0|'가$나'$  \r\nSMPL0001^1234$tail"),
            QStringLiteral("$$ $a\rb\nc$\"q$\"x$'unclosed$more"),
            QStringLiteral("한글 요청^가|나$다음$"),
        };
        auto* rng = QRandomGenerator::global();
        for (const QString& text : samples) {
            const QStringList whole = SplitItems(QStringLiteral("$"), text);
            for (int round = 0; round < 200; ++round) {
                RequestFramer framer;
                QStringList got;
                qsizetype at = 0;
                while (at < text.size()) {
                    // bounded(k) gives 0 to k - 1, so n lies between 1 and what is left: with 10
                    // characters to go, 1 to 10. It is never 0, so the loop always advances.
                    const qsizetype n = 1 + rng->bounded(int(text.size() - at));
                    got += framer.feed(text.mid(at, n));
                    at += n;
                }
                // SplitItems returns an unfinished last item like any other, while feed() holds it
                // back. The tail has to be added for the lists to agree, but not when it is empty,
                // as after the third sample.
                const QString tail = framer.takeTail();
                if (!tail.isEmpty())
                    got.append(tail);
                QCOMPARE(got, whole);
                // Taking the tail also clears it.
                QVERIFY(!framer.hasTail());
            }
        }
    }

    void framerKeepsOnlyTheUnfinishedRequest()
    {
        RequestFramer framer;
        QCOMPARE(framer.feed(QStringLiteral("OUTPS0000|5^x$OUTPS00")), QStringList{"OUTPS0000|5^x"});
        QVERIFY(framer.hasTail());
        // "OUTPS00" is 7 characters; the finished request before it no longer counts.
        QCOMPARE(framer.tailSize(), 7);
        // The kept "OUTPS00" and the new "00|5^y" join into one request, with nothing left of the
        // one already returned.
        QCOMPARE(framer.feed(QStringLiteral("00|5^y$")), QStringList{"OUTPS0000|5^y"});
        QVERIFY(!framer.hasTail());
        // Blanks and line breaks between requests are neither a request nor the start of one.
        QCOMPARE(framer.feed(QStringLiteral("  \r\n")), QStringList{});
        QVERIFY(!framer.hasTail());
    }
};

QTEST_GUILESS_MAIN(TestFraming)
#include "test_framing.moc"
