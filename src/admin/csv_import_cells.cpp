/*
 * Turns the text of one CSV cell into the value to be stored, in one fixed form per column type.
 * readCell() trims the text, tests it against the column's type and limits, and either fills `out`
 * or returns a reason that begins with the column name. mark() makes the placeholder names for the
 * UPDATE statements.
 */
#include "admin/csv_import_parts.h"
#include "core/business_number.h"
#include "core/wire_text.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace velmora::csvimport {

namespace {

// Takes plain digits or digits grouped in threes, with an optional sign: "1,234,567" gives
// 1234567, while "12,34" and "1.5" give nullopt. A number too large for qint64 gives nullopt too,
// through `ok`.
std::optional<qint64> parseInteger(const QString& s)
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression grouped(QStringLiteral("^[-+]?[0-9]{1,3}(,[0-9]{3})+$"));
    QString t = s;
    if (grouped.match(t).hasMatch())
        t.remove(u',');
    else if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

// An empty string means success; on failure `out` is left as it was. The caller skips blank cells,
// so a blank never reaches a type's test from there.
QString readCell(const Column& c, const QString& raw, QVariant& out)
{
    const QString s = raw.trimmed();
    auto bad = [&](const QString& why) { return QStringLiteral("%1: %2").arg(c.name, why); };
    switch (c.type) {
    case Type::Int:
    case Type::IntText: {
        const auto v = parseInteger(s);
        if (!v)
            return bad(QStringLiteral("정수가 아닙니다 (\"%1\")").arg(s));
        // An IntText column ignores its own limits and takes 0 to 999,999. It is stored as text
        // without leading zeros, so "007" becomes "7".
        const qint64 lo = c.type == Type::IntText ? 0 : c.lo;
        const qint64 hi = c.type == Type::IntText ? 999'999 : c.hi;
        if (*v < lo || *v > hi)
            return bad(QStringLiteral("%1은(는) %2에서 %3 사이여야 합니다").arg(*v).arg(lo).arg(hi));
        out = c.type == Type::IntText ? QVariant(QString::number(*v)) : QVariant(*v);
        return {};
    }
    case Type::Choice:
        // Stores the spelling from the list, not the one typed: "BOX" becomes "box".
        for (const QString& choice : c.choices)
            if (s.compare(choice, Qt::CaseInsensitive) == 0) {
                out = choice;
                return {};
            }
        return bad(QStringLiteral("\"%1\"은(는) %2 중 하나여야 합니다")
                       .arg(s, c.choices.join(QStringLiteral(", "))));
    case Type::Date: {
        // Both forms end up the same: "2024-03-05" is stored as "20240305".
        QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return bad(QStringLiteral("날짜가 아닙니다 (\"%1\", YYYYMMDD 또는 YYYY-MM-DD)").arg(s));
        out = d.toString(QStringLiteral("yyyyMMdd"));
        return {};
    }
    case Type::Time: {
        QTime t = QTime::fromString(s, QStringLiteral("HHmmss"));
        if (!t.isValid())
            t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            return bad(QStringLiteral("시각이 아닙니다 (\"%1\", HHMMSS 또는 HH:MM:SS)").arg(s));
        out = t.toString(QStringLiteral("HHmmss"));
        return {};
    }
    case Type::Zip: {
        // Five or six digits, with or without a hyphen after the third; the hyphen is kept as
        // typed.
        static const QRegularExpression zip(QStringLiteral("^[0-9]{3}-?[0-9]{2,3}$"));
        if (!zip.match(s).hasMatch())
            return bad(QStringLiteral("우편번호가 아닙니다 (\"%1\")").arg(s));
        out = s;
        return {};
    }
    case Type::BusinessNo:
        if (const QString problem = BusinessNumberProblem(s); !problem.isEmpty())
            return bad(problem + QStringLiteral(" (\"%1\")").arg(s));
        out = BusinessNumberDigits(s);
        return {};
    case Type::Password:
        // The logins trim what is typed, so blanks around a password could never match.
        if (raw != s)
            return bad(QStringLiteral("비밀번호의 앞뒤에 공백을 둘 수 없습니다"));
        // A length limit of 0 means no limit, here and for text.
        if (c.minLength > 0 && s.size() < c.minLength)
            return bad(QStringLiteral("%1자 이상이어야 합니다").arg(c.minLength));
        out = s;
        return {};
    case Type::Text:
        if (c.minLength > 0 && s.size() < c.minLength)
            return bad(QStringLiteral("%1자 이상이어야 합니다 (\"%2\")").arg(c.minLength).arg(s));
        if (c.maxLength > 0 && s.size() > c.maxLength)
            return bad(QStringLiteral("%1자를 넘을 수 없습니다 (\"%2\")").arg(c.maxLength).arg(s));
        if (const QString why = WireTextReason(s); !why.isEmpty())
            return bad(QStringLiteral("%1 (\"%2\")").arg(why, s));
        out = s;
        return {};
    case Type::Internal:
        break;
    }
    // Internal columns alone come this far, since the other cases return; readHeader() already
    // refuses them in a file.
    return bad(QStringLiteral("파일에서 줄 수 없는 열입니다"));
}

// For example menu_item_srl becomes vmenuitemsrl. Columns that differ in nothing but underscores
// would share a placeholder, so one statement must not hold two such names.
QString mark(const QString& column)
{
    return QStringLiteral("v") + QString(column).remove(u'_');
}

} // namespace velmora::csvimport
