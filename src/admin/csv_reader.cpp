/*
 * Turns the raw bytes of a CSV export into records of text fields. readCsv() settles the encoding,
 * brings the text to UTF-8 and feeds it line by line to libcsv, whose callbacks fieldDone() and
 * recordDone() fill a shared Collector. Bytes that do not decode end the work before parsing, and
 * reportBadLines() names the lines. A document with problems carries no records, so callers never
 * get part of a file.
 */
#include "admin/csv_reader.h"

#include "core/code_page.h"

#include <csv.h>
#include <functional>

namespace velmora {

namespace {

constexpr int kMaxEncodingLines = 20; // a wrong code page fails on most lines; the first few tell

bool isUtf8(QByteArrayView bytes)
{
    // Invalid bytes turn into U+FFFD, so only valid text comes back unchanged.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// With a null text this only tests the bytes, which is how reportBadLines() uses it on single
// lines.
bool decodeCp949(QByteArrayView bytes, QString* text)
{
    QStringDecoder decoder = wireDecoder();
    QString s = decoder(bytes);
    // The code page has no U+FFFD of its own, so one in the result marks a bad sequence.
    if (decoder.hasError() || s.contains(QChar::ReplacementCharacter))
        return false;
    if (text)
        *text = std::move(s);
    return true;
}

// Splits the undecoded bytes at line feeds and tests each line by itself. This works because
// neither UTF-8 nor code page 949 uses the byte 0x0A inside a longer character.
void reportBadLines(const QByteArray& bytes, const std::function<bool(QByteArrayView)>& fits,
                    const QString& reason, QList<CsvProblem>& problems)
{
    qint64 line = 1;
    int reported = 0;
    qint64 more = 0;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (!fits(QByteArrayView(bytes).sliced(start, end - start))) {
            if (reported < kMaxEncodingLines) {
                problems.append({line, reason});
                ++reported;
            } else {
                ++more;
            }
        }
        start = end + 1;
        ++line;
    }
    if (more > 0)
        problems.append({0, QStringLiteral("같은 문제가 있는 줄이 %1개 더 있습니다.").arg(more)});
    if (problems.isEmpty()) // bad only across a line break; cannot happen with either code page
        problems.append({0, reason});
}

// State kept between libcsv's callbacks; start is 0 while no record is open.
struct Collector
{
    QList<CsvRecord>* records = nullptr;
    QStringList fields;
    qint64 start = 0;
};

void fieldDone(void* s, size_t len, void* data)
{
    auto* c = static_cast<Collector*>(data);
    c->fields.append(s ? QString::fromUtf8(static_cast<const char*>(s), qsizetype(len)) : QString());
}

void recordDone(int, void* data)
{
    auto* c = static_cast<Collector*>(data);
    bool empty = true;
    for (const QString& f : std::as_const(c->fields))
        empty = empty && f.trimmed().isEmpty();
    // Spreadsheets pad exports with rows of empty cells; they hold nothing to read.
    if (!empty)
        c->records->append({c->start, c->fields});
    c->fields.clear();
    c->start = 0;
}

} // namespace

QString csvEncodingName(CsvEncoding encoding)
{
    return encoding == CsvEncoding::Cp949 ? QStringLiteral("코드 페이지 949") : QStringLiteral("UTF-8");
}

CsvDocument readCsv(const QByteArray& raw, CsvEncoding encoding)
{
    CsvDocument doc;
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        if (encoding == CsvEncoding::Detect)
            encoding = CsvEncoding::Utf8;
    }
    if (encoding == CsvEncoding::Detect)
        encoding = isUtf8(bytes) ? CsvEncoding::Utf8 : CsvEncoding::Cp949;
    doc.encoding = encoding;

    QByteArray utf8;
    if (encoding == CsvEncoding::Utf8) {
        if (!isUtf8(bytes)) {
            reportBadLines(bytes, isUtf8, QStringLiteral("UTF-8로 읽을 수 없는 바이트가 있습니다."),
                           doc.problems);
            return doc;
        }
        utf8 = std::move(bytes);
    } else {
        QString text;
        if (!decodeCp949(bytes, &text)) {
            // A byte-order mark or valid UTF-8 gets here only when the caller asked for code page
            // 949, so that encoding alone is named. Otherwise the bytes have failed both.
            reportBadLines(
                bytes, [](QByteArrayView line) { return decodeCp949(line, nullptr); },
                raw.startsWith("\xEF\xBB\xBF") || isUtf8(bytes)
                    ? QStringLiteral("코드 페이지 949로 읽을 수 없는 바이트가 있습니다.")
                    : QStringLiteral("UTF-8도 코드 페이지 949도 아닌 바이트가 있습니다."),
                doc.problems);
            return doc;
        }
        utf8 = text.toUtf8();
    }

    csv_parser parser;
    // Strict mode makes a misplaced quote an error, and CSV_STRICT_FINI makes csv_fini() fail on a
    // quote still open at the end.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw std::bad_alloc();
    Collector collector;
    collector.records = &doc.records;
    qint64 line = 1;
    qsizetype start = 0;
    bool failed = false;
    // Feeding one line at a time lets an error name its line. The parser keeps its state between
    // calls, so a quoted cell may run over several pieces.
    while (start < utf8.size()) {
        qsizetype end = utf8.indexOf('\n', start);
        end = end < 0 ? utf8.size() : end + 1;
        const QByteArrayView piece = QByteArrayView(utf8).sliced(start, end - start);
        if (collector.start == 0 && !piece.trimmed().isEmpty())
            collector.start = line;
        if (csv_parse(&parser, piece.data(), size_t(piece.size()), fieldDone, recordDone, &collector) !=
            size_t(piece.size())) {
            doc.problems.append({line, QStringLiteral("CSV 형식 오류: %1 (따옴표가 맞지 않습니다)")
                                           .arg(QString::fromUtf8(csv_strerror(csv_error(&parser))))});
            failed = true;
            break;
        }
        start = end;
        ++line;
    }
    // Also delivers a last record that has no line feed after it.
    if (!failed && csv_fini(&parser, fieldDone, recordDone, &collector) != 0)
        doc.problems.append(
            {collector.start,
             QStringLiteral("CSV 형식 오류: 따옴표로 시작한 칸이 파일 끝까지 닫히지 않았습니다.")});
    csv_free(&parser);
    if (!doc.problems.isEmpty())
        doc.records.clear();
    return doc;
}

} // namespace velmora
