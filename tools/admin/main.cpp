// velmora-admin: creates and upgrades the schema, keeps the shop row and staff accounts,
// hashes stored clear-text passwords, loads the demo data set, imports a centre's CSV
// files and backs up / restores the database (SQLite or PostgreSQL).
// Exit code 0 on success, 1 with a message on stderr otherwise.

#include "admin/admin_tasks.h"
#include "admin/backup.h"
#include "admin/csv_import.h"
#include "admin/demo_data.h"
#include "core/password.h"
#include "core/server_address.h"
#include "core/settings_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

using namespace velmora;

namespace {

// Printed for --help on standard output and after a usage error on standard error. Options are
// registered separately in main(), so a new one has to be added in both places.
const char* const kUsage = R"(사용법: velmora-admin [--config FILE] <명령> [옵션]

명령:
  init                                  빈 데이터베이스에 스키마를 만들거나 최신 버전으로 올림
  shop --name N --tel T [--ceo C] [--bizno B] [--fax F] [--zipcode Z] [--address A]
       [--uptae U] [--jongmok J]
                                        상점 정보(Tshop_setup) 만들기/고치기
  staff add --name N --password P [--level L] [--hp H] [--tel T] [--position X]
                                        직원 추가 (비밀번호는 해시로 저장)
  staff password --srl S --password P   직원 비밀번호 바꾸기
  upgrade-passwords                     평문으로 저장된 직원/거래처 비밀번호를 해시로 바꿈
  demo [--goods N] [--partners M] [--force]
       [--years Y | --days D] [--orders-per-day K] [--lines L]
                                        데모 자료 넣기. --years/--days: 그 앞에 바쁜 센터의
                                        지난 거래를 Y년(D일) 더 넣음 (기본: 품목 20000, 거래처
                                        1500, 하루 완료 주문 600건 × 20품목)
  configure --server ADDR[,ADDR2] [--mode S|C] [--driver QPSQL|QSQLITE] [--name DB] [--user U]
            [--port P[,P2]] [--path FILE] [--ssl-mode M] [--ssl-root-cert FILE] [--key-file FILE]
                                        이 PC의 설정 파일 쓰기 (QPSQL이면 데이터베이스 비밀번호를
                                        표준 입력에서 읽음; 빈 줄은 저장된 비밀번호를 그대로 둠).
                                        --ssl-mode: disable, require, verify-ca, verify-full 등
                                        --key-file: 센터의 직원 비밀번호 키 파일을 이 PC로 복사
                                        (없으면 새 키 파일을 만듦: 센터의 모든 PC가 같은 키를 써야 함)
  import 종류 FILE.csv [--encoding utf-8|cp949] [--update]
                                        CSV 파일 가져오기. 종류: categories, subcategories, makers,
                                        goods, partners, staff, purchases, zipcode
                                        (--update: 번호가 이미 있는 행을 고침)
  zipcode import FILE.csv [--encoding utf-8|cp949]
                                        우편번호 가져오기 (import zipcode와 같음)
  backup FILE                           데이터베이스를 실행 중에 백업 (PostgreSQL은 pg_dump)
  restore FILE                          백업으로 데이터베이스를 되돌림 (프로그램을 모두 끈 뒤)

--password - 는 비밀번호를 표준 입력에서 읽습니다 (셸 기록에 남지 않게).
설정 파일은 프로그램과 같습니다 (기본: $XDG_CONFIG_HOME/velmora/wexa_cver.ini).
)";

// One stream for the whole run: separate streams on stdout would each hold their own buffer and
// could mix up the order of the lines. Results go here, while prompts, progress and errors go to
// err(), so that output sent to a file holds only results.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// A refusal, bad input or failure to report; exits with 1.
struct Failure
{
    QString text;
    // Prints kUsage after the message. Set when the command line itself is malformed, such as an
    // unknown command or missing words, and left false when a value, a file or the database is the
    // problem.
    bool showUsage = false;
};

// Driver texts name the server and the statement, never the password; the configured
// one is masked all the same in case a driver ever echoes it.
QString masked(QString text, const QString& secret)
{
    // QString::replace() with an empty search text inserts the replacement around every character,
    // so "db" would become "****d****b****". An empty password therefore has to skip it.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("****"));
    return text;
}

// Reads one line. On a terminal it prompts and turns echo off while the user types; from a pipe it
// reads silently. An empty line is a valid answer here and is returned as such, because configure
// takes it to mean that the stored password stays.
QString readPasswordFromStdin()
{
#ifdef Q_OS_UNIX
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        // The prompt goes to standard error and is flushed at once, as it has no line end to push
        // it out.
        err() << "비밀번호: " << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
#endif
    QTextStream in(stdin);
    QString line = in.readLine();
#ifdef Q_OS_UNIX
    if (tty) {
        // Restored before the check for a failed read below. If that threw first, the user's shell
        // would be left without echo.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's own Enter was not echoed, so the line is ended here.
        err() << Qt::endl;
    }
#endif
    // Null means that the input ended before any line came; an empty line is empty but not null.
    // Only the first is a failure.
    if (line.isNull())
        throw Failure{QStringLiteral("표준 입력에서 비밀번호를 읽지 못했습니다.")};
    // Keeps a carriage return left at the end of the input from becoming part of the password.
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// The ports as shown in the connection error. Without a list the single `port` is used, so the
// result always has at least one number, such as "5432" or "5432,5433".
QString portsText(const DbConfig& config)
{
    QStringList ports;
    for (const int port : config.ports.isEmpty() ? QList<int>{config.port} : config.ports)
        ports << QString::number(port);
    return ports.join(u',');
}

// The value of an integer option, with both bounds allowed. A missing option reads as empty text
// and is refused like any other non-number, so callers test isSet() first when the option may be
// left out.
qint64 number(const QCommandLineParser& args, const QString& name, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 v = args.value(name).trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        throw Failure{QStringLiteral("--%1 값은 %2에서 %3 사이의 정수여야 합니다: %4")
                          .arg(name)
                          .arg(low)
                          .arg(high)
                          .arg(args.value(name))};
    return v;
}

// Refuses an option that is missing or only blanks, but returns the text as typed, with its outer
// spaces. Callers that need it trimmed do that themselves.
QString required(const QCommandLineParser& args, const QString& name)
{
    if (!args.isSet(name) || args.value(name).trimmed().isEmpty())
        throw Failure{QStringLiteral("--%1 옵션이 필요합니다.").arg(name)};
    return args.value(name);
}

// The staff password from --password, or from standard input when the value is a single "-". It
// may wait for the user, so callers check the name or number they need before calling it.
QString password(const QCommandLineParser& args)
{
    const QString v =
        args.isSet(QStringLiteral("password")) ? args.value(QStringLiteral("password")) : QString();
    if (v.isEmpty())
        throw Failure{QStringLiteral("--password 옵션이 필요합니다 (표준 입력에서 읽으려면 --password -).")};
    return v == u"-" ? readPasswordFromStdin() : v;
}

// Reads the settings and checks what the chosen driver needs before connecting, so that a gap in
// the file is reported by its setting and not as a driver error. Returns an open database or
// throws Failure. `creating` matters only for SQLite, where it allows the file to be missing.
std::unique_ptr<Database> openDatabase(const QString& settingsPath, bool creating)
{
    LocalSettings settings;
    if (!readLocalSettings(settingsPath, settings))
        throw Failure{QStringLiteral("설정 파일을 읽을 수 없습니다: %1").arg(settingsPath)};
    DbConfig config = settings.db;
    if (config.driver == u"QSQLITE") {
        if (config.path.trimmed().isEmpty())
            throw Failure{
                QStringLiteral("설정 파일의 [DATABASE] Path가 비어 있습니다: %1").arg(settingsPath)};
        if (creating) {
            // SQLite can create its file but not the folder around it. mkpath() also succeeds when
            // the folder is already there.
            if (!QDir().mkpath(QFileInfo(config.path).absolutePath()))
                throw Failure{QStringLiteral("데이터베이스 폴더를 만들 수 없습니다: %1")
                                  .arg(QFileInfo(config.path).absolutePath())};
        } else if (!QFileInfo::exists(config.path)) {
            // Opening a missing SQLite file would create an empty one, so a mistyped path would
            // look like a database without tables. Only init may start from nothing.
            throw Failure{
                QStringLiteral("데이터베이스 파일이 없습니다: %1 (먼저 velmora-admin init을 실행하세요)")
                    .arg(config.path)};
        }
    } else if (config.driver == u"QPSQL") {
        if (config.host.trimmed().isEmpty())
            throw Failure{QStringLiteral("설정 파일의 [SERVER_IP] IP가 비어 있습니다: %1").arg(settingsPath)};
    } else {
        throw Failure{QStringLiteral("설정 파일의 [DATABASE] Driver는 QSQLITE 또는 QPSQL이어야 합니다: %1")
                          .arg(config.driver)};
    }
    auto db = std::make_unique<Database>(config);
    QString error;
    if (!db->open(&error))
        throw Failure{
            // Both texts go into one arg() call, which fills the two markers in a single pass. A
            // "%1" inside a path or a driver message is then left as it is.
            QStringLiteral("데이터베이스에 연결할 수 없습니다 (%1): %2")
                .arg(config.driver == u"QSQLITE"
                         ? config.path
                         : QStringLiteral("%1:%2/%3").arg(config.host, portsText(config), config.name),
                     masked(error, config.password))};
    return db;
}

// The station's staff password key: made when there is none. Every station of a centre
// must hold the same one, so a new key is announced with where to copy it from.
void ensureStaffKey(const QString& settingsPath)
{
    const QString keyPath = staffKeyPath(settingsPath);
    if (!readStaffKey(keyPath).isEmpty())
        return;
    // The key could not be read although the file exists. It is refused and not replaced, since a
    // new key would differ from the one on the centre's other PCs.
    if (QFileInfo::exists(keyPath))
        throw Failure{QStringLiteral("직원 비밀번호 키 파일이 올바르지 않습니다: %1").arg(keyPath)};
    QString error;
    if (!writeStaffKey(keyPath, newDigestKey(), &error))
        throw Failure{QStringLiteral("키 파일을 쓸 수 없습니다: %1 (%2)").arg(keyPath, error)};
    out() << QStringLiteral("새 직원 비밀번호 키 파일을 만들었습니다: %1\n"
                            "센터의 다른 PC와 허브에는 이 파일을 복사하세요 (configure --key-file). "
                            "데이터베이스 백업과 따로 보관하세요.")
                 .arg(keyPath)
          << Qt::endl;
}

// Equal versions mean that there was nothing to upgrade. Default levels are reported on their own,
// because their count does not depend on the version text.
int runInit(Database& db)
{
    const InitResult r = initDatabase(db);
    if (r.fromVersion == r.toVersion)
        out() << QStringLiteral("이미 최신 스키마(버전 %1)입니다.").arg(r.toVersion) << Qt::endl;
    else
        out()
            << QStringLiteral("스키마를 버전 %1에서 %2(으)로 올렸습니다.").arg(r.fromVersion).arg(r.toVersion)
            << Qt::endl;
    if (r.levelsCreated > 0)
        out() << QStringLiteral("기본 등급 %1개를 만들었습니다.").arg(r.levelsCreated) << Qt::endl;
    return 0;
}

int runShop(Database& db, const QCommandLineParser& args)
{
    ShopInfo shop;
    shop.name = required(args, QStringLiteral("name"));
    shop.tel = required(args, QStringLiteral("tel"));
    // Pairs each option name with the field it fills. An option that is left out keeps the field's
    // ShopInfo default, while one given with an empty value does set the field to empty.
    const std::pair<const char*, QString*> optional[] = {
        {"ceo", &shop.ceo},         {"bizno", &shop.bizno},     {"fax", &shop.fax},
        {"zipcode", &shop.zipcode}, {"address", &shop.address}, {"uptae", &shop.uptae},
        {"jongmok", &shop.jongmok}};
    for (const auto& [name, field] : optional)
        if (args.isSet(QString::fromLatin1(name)))
            *field = args.value(QString::fromLatin1(name));
    // Tells whether the row was new, which only picks the wording of the message; both cases are a
    // success.
    const bool created = saveShop(db, shop);
    out() << (created ? QStringLiteral("상점 정보를 만들었습니다: ")
                      : QStringLiteral("상점 정보를 고쳤습니다: "))
          << shop.name.trimmed() << QStringLiteral(" (") << shop.tel.trimmed() << u')' << Qt::endl;
    return 0;
}

int runStaff(Database& db, const QCommandLineParser& args, const QString& action)
{
    if (action == u"add") {
        StaffInfo staff;
        staff.name = required(args, QStringLiteral("name"));
        staff.password = password(args);
        // Without --level the default in StaffInfo goes to addStaff(). The message below prints
        // the level that comes back in `added`, so it is right in both cases.
        if (args.isSet(QStringLiteral("level")))
            staff.level = number(args, QStringLiteral("level"), 1, 254);
        staff.hp = args.value(QStringLiteral("hp"));
        staff.tel = args.value(QStringLiteral("tel"));
        staff.position = args.value(QStringLiteral("position"));
        const StaffAdded added = addStaff(db, staff);
        out() << QStringLiteral("직원 %1번 %2을(를) 등급 %3(으)로 추가했습니다.")
                     .arg(added.srl)
                     .arg(staff.name.trimmed())
                     .arg(added.level)
              << Qt::endl;
        return 0;
    }
    if (action == u"password") {
        // Parsed in a statement of its own, ahead of password(), so a bad number is refused before
        // the user is asked to type anything.
        const qint64 srl = number(args, QStringLiteral("srl"), 1, std::numeric_limits<qint64>::max());
        setStaffPassword(db, srl, password(args));
        out() << QStringLiteral("직원 %1번의 비밀번호를 바꿨습니다.").arg(srl) << Qt::endl;
        return 0;
    }
    // Also reached when nothing follows "staff": main() then passes an empty action.
    throw Failure{QStringLiteral("staff 다음에는 add 또는 password가 와야 합니다."), true};
}

int runUpgrade(Database& db)
{
    const PasswordUpgrade r = upgradePasswords(db);
    out() << QStringLiteral(
                 "직원 비밀번호 %1건, 거래처 비밀번호 %2건을 해시로 바꿨습니다 (이미 해시였던 것: 직원 %3건, "
                 "거래처 %4건).")
                 .arg(r.staffHashed)
                 .arg(r.partnersHashed)
                 .arg(r.staffAlready)
                 .arg(r.partnersAlready)
          << Qt::endl;
    return 0;
}

int runDemo(Database& db, const QCommandLineParser& args)
{
    DemoSize size;
    // Either option turns the history on. --orders-per-day and --lines are read only in that case
    // and have no effect on a plain demo set.
    const bool withHistory = args.isSet(QStringLiteral("years")) || args.isSet(QStringLiteral("days"));
    DemoHistory history;
    if (withHistory) {
        // Larger defaults for a busy centre. They are set before --goods and --partners are read,
        // so those still win: `--years 2 --goods 500` gives 500 goods and 1500 partners.
        size.goods = 20000;
        size.partners = 1500;
        // Clears the default span, so that `--days 30` means 30 days and not 30 days on top of the
        // default years.
        history.years = 0;
        if (args.isSet(QStringLiteral("years")))
            history.years = int(number(args, QStringLiteral("years"), 1, 30));
        if (args.isSet(QStringLiteral("days")))
            history.days = int(number(args, QStringLiteral("days"), 1, 36500));
        if (args.isSet(QStringLiteral("orders-per-day")))
            history.ordersPerDay = int(number(args, QStringLiteral("orders-per-day"), 1, 100000));
        if (args.isSet(QStringLiteral("lines")))
            history.lines = int(number(args, QStringLiteral("lines"), 1, 200));
    }
    if (args.isSet(QStringLiteral("goods")))
        size.goods = int(number(args, QStringLiteral("goods"), 1, 999999));
    if (args.isSet(QStringLiteral("partners")))
        size.partners = int(number(args, QStringLiteral("partners"), 1, 1000000));
    QElapsedTimer timer;
    timer.start();
    // The set and its history go in together or not at all.
    Transaction tx(db);
    const DemoResult r = loadDemoData(db, size, args.isSet(QStringLiteral("force")));
    // Leaves before commit(), so the transaction ends without storing anything.
    if (!r.refused.isEmpty())
        throw Failure{r.refused};
    DemoHistoryResult h;
    if (withHistory) {
        // No percentage equals -1, so the first report is always printed.
        qsizetype shown = -1;
        h = loadDemoHistory(db, history, [&](qsizetype done, qsizetype total) {
            // Whole percent, used to print only when it changes. With 365 days, day 3 gives 300 /
            // 365 = 0 and prints nothing new, while day 4 gives 400 / 365 = 1 and does. The max()
            // keeps a total of zero from dividing by zero.
            const qsizetype percent = done * 100 / std::max<qsizetype>(1, total);
            if (percent == shown)
                return;
            shown = percent;
            // The \r goes back to the start of the line, so each report overwrites the last one;
            // the line end after the load closes it.
            err() << QStringLiteral("\r지난 거래: %1 / %2일").arg(done).arg(total) << Qt::flush;
        });
        err() << Qt::endl;
    }
    tx.commit();
    // arg() fills the lowest marker still left and reads %10 to %12 as two-digit markers, so the
    // calls must stay in the order of the numbers. The time is taken after the commit and includes
    // it: 12345 ms prints as 12.3.
    out()
        << QStringLiteral(
               "데모 자료를 넣었습니다 (%1초): 품목 %2, 출고처 %3, 입고처 %4, 그룹 %5, 직원 %6, 우편번호 %7, "
               "미결 주문 %8, 완료 주문 %9, 매입 %10, 매출원장 %11건, 매입원장 %12건.")
               .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1)
               .arg(r.goods)
               .arg(r.customers)
               .arg(r.suppliers)
               .arg(r.groups)
               .arg(r.staff)
               .arg(r.zipcodes)
               .arg(r.openOrders)
               .arg(r.deliveredOrders)
               .arg(r.purchases)
               .arg(r.saleSettlements)
               .arg(r.buySettlements)
        << Qt::endl;
    if (withHistory)
        out() << QStringLiteral("지난 거래: 완료 주문 %1건 (%2품목), 매입 %3건, 원장 %4건.")
                     .arg(h.orders)
                     .arg(h.lines)
                     .arg(h.purchases)
                     .arg(h.ledgerRows)
              << Qt::endl;
    // The generated passwords are printed in clear text so that the demo staff can log in.
    out() << QStringLiteral("직원 비밀번호 (직원은 비밀번호만으로 로그인합니다):") << Qt::endl;
    for (const DemoStaffLogin& s : r.staffLogins)
        out() << QStringLiteral("  %1번 %2  비밀번호 %3  (등급 %4)")
                     .arg(s.srl)
                     .arg(s.name, s.password)
                     .arg(s.level)
              << Qt::endl;
    out() << QStringLiteral("거래처 비밀번호: %1 (아이디 예: %2)")
                 .arg(r.partnerPassword, r.samplePartnerIds.join(QStringLiteral(", ")))
          << Qt::endl;
    return 0;
}

// Writes a workstation's settings file. The database password comes from standard input
// only (a command line is visible to other users and kept in shell history), and the file
// is made readable by its owner alone because it holds that password.
int runConfigure(const QString& settingsPath, const QCommandLineParser& args)
{
    // Refused outright and not ignored: the user would otherwise believe that the password given
    // there had been stored.
    if (args.isSet(QStringLiteral("password")))
        throw Failure{QStringLiteral("데이터베이스 비밀번호는 명령줄이 아니라 표준 입력으로 주세요.")};
    const QString driver = args.isSet(QStringLiteral("driver"))
                               ? args.value(QStringLiteral("driver")).trimmed()
                               : QStringLiteral("QPSQL");
    if (driver != u"QPSQL" && driver != u"QSQLITE")
        throw Failure{QStringLiteral("--driver는 QPSQL 또는 QSQLITE여야 합니다: %1").arg(driver)};
    const QString mode = args.isSet(QStringLiteral("mode"))
                             ? args.value(QStringLiteral("mode")).trimmed().toUpper()
                             : QStringLiteral("C");
    if (mode != u"S" && mode != u"C")
        throw Failure{QStringLiteral("--mode는 S(서버) 또는 C(클라이언트)여야 합니다: %1").arg(mode)};
    // Settings are collected here as "section/key" and written only after all of them have passed
    // their checks, so a bad option leaves the settings file as it was. An option that is not
    // given adds no entry, and its key is not written.
    QList<std::pair<QString, QString>> values{{QStringLiteral("Type/S_C"), mode},
                                              {QStringLiteral("DATABASE/Driver"), driver}};
    if (driver == u"QPSQL") {
        const QString server = required(args, QStringLiteral("server")).trimmed();
        if (!IsValidServerAddressList(server))
            throw Failure{QStringLiteral("서버 주소가 올바르지 않습니다: %1").arg(server)};
        values.append({QStringLiteral("SERVER_IP/IP"), server});
        // Optional, but if given it must not be blank; required() is used for that second check.
        if (args.isSet(QStringLiteral("name")))
            values.append(
                {QStringLiteral("DATABASE/Name"), required(args, QStringLiteral("name")).trimmed()});
        if (args.isSet(QStringLiteral("user")))
            values.append(
                {QStringLiteral("DATABASE/User"), required(args, QStringLiteral("user")).trimmed()});
        if (args.isSet(QStringLiteral("port"))) {
            // One port for every server, or one per server: "5432,5433".
            QStringList ports;
            // Each part is trimmed and converted, so "5432, 5433" is stored as "5432,5433". An
            // empty part, as in "5432,", is not a number and is refused.
            for (const QString& text : args.value(QStringLiteral("port")).split(u',')) {
                bool ok = false;
                const int port = text.trimmed().toInt(&ok);
                if (!ok || port < 1 || port > 65535)
                    throw Failure{QStringLiteral("--port 값은 1에서 65535 사이의 정수(서버가 여럿이면 쉼표로 "
                                                 "나눈 목록)여야 합니다: %1")
                                      .arg(args.value(QStringLiteral("port")))};
                ports << QString::number(port);
            }
            const qsizetype servers = server.split(u',').size();
            // One port serves every server; otherwise the two lists are matched by position and
            // must be equally long. Two servers with three ports are refused, as is one server
            // with two.
            if (ports.size() > 1 && ports.size() != servers)
                throw Failure{
                    QStringLiteral("--port는 포트 하나이거나 --server의 서버마다 하나씩이어야 합니다 "
                                   "(서버 %1개, 포트 %2개)")
                        .arg(servers)
                        .arg(ports.size())};
            values.append({QStringLiteral("DATABASE/Port"), ports.join(u',')});
        }
        if (args.isSet(QStringLiteral("ssl-mode"))) {
            // Lower-cased first, so "Require" is accepted and stored as "require".
            const QString sslMode = args.value(QStringLiteral("ssl-mode")).trimmed().toLower();
            static const QStringList kModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                            QStringLiteral("prefer"),    QStringLiteral("require"),
                                            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
            if (!kModes.contains(sslMode))
                throw Failure{QStringLiteral("--ssl-mode는 %1 중 하나여야 합니다: %2")
                                  .arg(kModes.join(QStringLiteral(", ")), sslMode)};
            values.append({QStringLiteral("DATABASE/SslMode"), sslMode});
        }
        if (args.isSet(QStringLiteral("ssl-root-cert"))) {
            // Stored as an absolute path, because a relative one would depend on the folder from
            // which a program is later started.
            const QString cert =
                QFileInfo(args.value(QStringLiteral("ssl-root-cert")).trimmed()).absoluteFilePath();
            if (!QFileInfo(cert).isReadable())
                throw Failure{QStringLiteral("루트 인증서 파일을 읽을 수 없습니다: %1").arg(cert)};
            values.append({QStringLiteral("DATABASE/SslRootCert"), cert});
        }
        // Read after the other database options have been checked, so a mistake in those is
        // reported before anyone types a password. An empty line adds no entry, which leaves a
        // stored password in place.
        const QString secret = readPasswordFromStdin();
        if (!secret.isEmpty())
            values.append({QStringLiteral("DATABASE/Password"), secret});
    } else {
        values.append({QStringLiteral("DATABASE/Path"), required(args, QStringLiteral("path")).trimmed()});
    }
    createSettingsFileIfMissing(settingsPath);
    // Must stay ahead of the loop that writes the password; otherwise the password would be
    // written while the file still had the permissions it was created with.
    QFile::setPermissions(settingsPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const auto& [key, value] : values) {
        // Splits at the first slash: "DATABASE/Port" becomes section "DATABASE" and key "Port".
        const qsizetype slash = key.indexOf(u'/');
        if (!writeSetting(settingsPath, key.left(slash), key.mid(slash + 1), value))
            throw Failure{QStringLiteral("설정 파일을 쓸 수 없습니다: %1").arg(settingsPath)};
    }
    out() << QStringLiteral("설정 파일을 썼습니다: %1").arg(settingsPath) << Qt::endl;
    const QString keyPath = staffKeyPath(settingsPath);
    if (args.isSet(QStringLiteral("key-file"))) {
        const QString from = args.value(QStringLiteral("key-file")).trimmed();
        // The key is read and checked before the station's own key file is touched, so a wrong
        // path cannot replace a good key.
        const QByteArray key = readStaffKey(from);
        if (key.isEmpty())
            throw Failure{QStringLiteral("직원 비밀번호 키 파일을 읽을 수 없습니다: %1").arg(from)};
        // When the given file is already this station's key file there is nothing to copy.
        if (QFileInfo(from).absoluteFilePath() != QFileInfo(keyPath).absoluteFilePath()) {
            QString error;
            if (!writeStaffKey(keyPath, key, &error))
                throw Failure{QStringLiteral("키 파일을 쓸 수 없습니다: %1 (%2)").arg(keyPath, error)};
        }
        out() << QStringLiteral("직원 비밀번호 키 파일을 썼습니다: %1").arg(keyPath) << Qt::endl;
    } else {
        // Without --key-file a valid key that is already there is kept, so running configure again
        // does not change it.
        ensureStaffKey(settingsPath);
    }
    return 0;
}

// ---- import, backup, restore -----------------------------------------------------------

CsvEncoding encodingOption(const QCommandLineParser& args)
{
    if (!args.isSet(QStringLiteral("encoding")))
        return CsvEncoding::Detect;
    const QString v = args.value(QStringLiteral("encoding")).trimmed().toLower();
    if (v == u"utf-8" || v == u"utf8")
        return CsvEncoding::Utf8;
    if (v == u"cp949" || v == u"windows-949" || v == u"euc-kr")
        return CsvEncoding::Cp949;
    throw Failure{QStringLiteral("--encoding 값은 utf-8 또는 cp949여야 합니다: %1")
                      .arg(args.value(QStringLiteral("encoding")))};
}

// Shared by `import` and `zipcode import`. The whole file is read into memory and closed before
// importCsv() starts, so the file is not held open while the database works.
int runImport(Database& db, const QCommandLineParser& args, const QString& kindName, const QString& path)
{
    const auto kind = importKindFromName(kindName);
    if (!kind)
        throw Failure{QStringLiteral("알 수 없는 가져오기 종류입니다: %1 (쓸 수 있는 것: %2)")
                          .arg(kindName, importKindNames().join(QStringLiteral(", "))),
                      true};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("파일을 읽을 수 없습니다: %1").arg(path)};
    const QByteArray bytes = file.readAll();
    file.close();

    ImportOptions options;
    options.encoding = encodingOption(args);
    options.update = args.isSet(QStringLiteral("update"));
    options.progress = [](const QString& stage, qint64 done, qint64 total) {
        // Small imports finish without progress lines; from 5000 steps on each report gets a line
        // of its own.
        if (total >= 5000)
            err() << QStringLiteral("  %1 %2/%3").arg(stage).arg(done).arg(total) << Qt::endl;
    };
    QElapsedTimer timer;
    timer.start();
    const ImportResult r = importCsv(db, *kind, bytes, options);
    if (!r.stored) {
        // Lists every problem found, so the file can be corrected in one go. A problem without a
        // positive line number concerns no single row and is printed without the "행" prefix. The
        // Failure after the list makes the exit code 1.
        for (const ImportProblem& p : r.problems)
            err() << (p.line > 0 ? QStringLiteral("%1행: ").arg(p.line) : QString()) << p.reason << Qt::endl;
        throw Failure{
            QStringLiteral("%1을(를) 가져오지 않았습니다 (%2, 문제 %3건). 아무것도 저장하지 않았습니다.")
                .arg(path, csvEncodingName(r.encoding))
                .arg(r.problems.size())};
    }
    out() << QStringLiteral("%1: %2행을 가져왔습니다 (%3, %4초).")
                 .arg(path)
                 .arg(r.rows)
                 .arg(csvEncodingName(r.encoding))
                 .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1)
          << Qt::endl;
    for (const ImportCount& c : r.counts) {
        QString line = QStringLiteral("  %1: 추가 %2건, 수정 %3건").arg(c.table).arg(c.added).arg(c.updated);
        // Rows that were already there and stayed as they were are mentioned only when there are
        // some.
        if (c.unchanged > 0)
            line += QStringLiteral(", 이미 있음 %1건").arg(c.unchanged);
        out() << line << Qt::endl;
    }
    return 0;
}

// The settings for backup and restore, which do not go through openDatabase(). Only the SQLite
// path is checked here; server settings are passed on as they are.
LocalSettings backupSettings(const QString& settingsPath)
{
    LocalSettings settings;
    if (!readLocalSettings(settingsPath, settings))
        throw Failure{QStringLiteral("설정 파일을 읽을 수 없습니다: %1").arg(settingsPath)};
    if (!settings.usesServer() && settings.db.path.trimmed().isEmpty())
        throw Failure{QStringLiteral("설정 파일의 [DATABASE] Path가 비어 있습니다: %1").arg(settingsPath)};
    return settings;
}

int runBackup(const QString& settingsPath, const QString& target)
{
    const LocalSettings settings = backupSettings(settingsPath);
    // usesServer() chooses between the PostgreSQL and the SQLite routine. A result that comes back
    // counts as success, so a failure has to arrive as an exception, which main() turns into a
    // message and exit code 1.
    const BackupInfo info = settings.usesServer() ? backupPostgresDatabase(settings.db, target)
                                                  : backupSqliteDatabase(settings.db.path, target);
    out() << QStringLiteral("백업했습니다: %1 (%2바이트, 스키마 버전 %3)")
                 .arg(target)
                 .arg(info.bytes)
                 .arg(info.schemaVersion)
          << Qt::endl;
    return 0;
}

int runRestore(const QString& settingsPath, const QString& source)
{
    const LocalSettings settings = backupSettings(settingsPath);
    const QString where = settings.usesServer() ? settings.db.name : settings.db.path;
    // Both restore calls take the backup first and the database second, the reverse of the roles
    // in runBackup(). Swapping them would name the live database as the source.
    const BackupInfo info = settings.usesServer() ? restorePostgresDatabase(source, settings.db)
                                                  : restoreSqliteDatabase(source, settings.db.path);
    out()
        << QStringLiteral("복원했습니다: %1 → %2 (스키마 버전 %3)").arg(source, where).arg(info.schemaVersion)
        << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-admin"));

    QCommandLineParser args;
    args.setApplicationDescription(QString::fromUtf8(kUsage));
    // Reads "-config" as the long option "config" and not as a run of one-letter options.
    args.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("도움말"));
    args.addOption(help);
    // The value name given to each of these makes the parser expect a value after it; `force` and
    // `update` below have none and are plain switches. All commands share one list, and a name
    // missing from it is refused by parse().
    for (const char* name :
         {"config",   "name",           "tel",     "ceo",      "bizno",         "fax",      "zipcode",
          "address",  "password",       "level",   "hp",       "position",      "srl",      "goods",
          "partners", "server",         "mode",    "driver",   "user",          "port",     "path",
          "encoding", "uptae",          "jongmok", "ssl-mode", "ssl-root-cert", "key-file", "years",
          "days",     "orders-per-day", "lines"})
        args.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("값")));
    args.addOption(QCommandLineOption(QStringLiteral("force")));
    args.addOption(QCommandLineOption(QStringLiteral("update")));

    QString settingsPath;
    // Declared outside the try block because the DbError handler needs its password for masking.
    // It is still null if opening failed.
    std::unique_ptr<Database> db;
    try {
        // parse() only reports errors, whereas process() would print and exit by itself. This way
        // a bad option takes the same route as every other failure.
        if (!args.parse(app.arguments()))
            throw Failure{args.errorText(), true};
        if (args.isSet(help)) {
            out() << QString::fromUtf8(kUsage);
            return 0;
        }
        const QStringList words = args.positionalArguments();
        if (words.isEmpty())
            throw Failure{QStringLiteral("명령이 없습니다."), true};
        const QString command = words.first();
        // Checked before any settings are read, so a mistyped command touches nothing.
        static const QStringList known{QStringLiteral("init"),    QStringLiteral("shop"),
                                       QStringLiteral("staff"),   QStringLiteral("upgrade-passwords"),
                                       QStringLiteral("demo"),    QStringLiteral("import"),
                                       QStringLiteral("zipcode"), QStringLiteral("backup"),
                                       QStringLiteral("restore"), QStringLiteral("configure")};
        if (!known.contains(command))
            throw Failure{QStringLiteral("알 수 없는 명령입니다: %1").arg(command), true};
        // The most words a command may have, itself included: `import goods a.csv` has 3, `backup
        // FILE` has 2, and `init` has 1. Extra words are refused and named, so `init now` fails on
        // "now".
        const qsizetype wordsTaken = command == u"staff"                             ? 2
                                     : command == u"import" || command == u"zipcode" ? 3
                                     : command == u"backup" || command == u"restore" ? 2
                                                                                     : 1;
        if (words.size() > wordsTaken)
            throw Failure{
                QStringLiteral("필요 없는 인자가 있습니다: %1").arg(words.mid(wordsTaken).join(u' ')), true};
        // value(1) gives an empty text when there is no second word, so `zipcode` alone gets this
        // message and `zipcode import` gets the one about the missing file.
        if (command == u"zipcode" && words.value(1) != u"import")
            throw Failure{QStringLiteral("zipcode 다음에는 import가 와야 합니다."), true};
        // After this words[1] and words[2] can be indexed directly by the commands that use them.
        // `staff` is left out because runStaff() has its own message for a missing action.
        if (words.size() < wordsTaken && command != u"staff")
            throw Failure{command == u"import"
                              ? QStringLiteral("import 다음에는 종류와 파일이 와야 합니다.")
                              : QStringLiteral("%1 다음에는 파일이 와야 합니다.").arg(command),
                          true};

        // Takes the raw arguments and not the parsed ones; "config" is registered above so that
        // parse() accepts it.
        settingsPath = settingsPathFromArguments(app.arguments());
        // Has to run before openDatabase(), because it writes the settings which that function
        // reads.
        if (command == u"configure")
            return runConfigure(settingsPath, args);
        // Neither opens a connection of its own: a restore needs the database to itself.
        if (command == u"backup")
            return runBackup(settingsPath, words[1]);
        if (command == u"restore")
            return runRestore(settingsPath, words[1]);
        // Done before the database is opened, so a damaged key file stops init before the schema
        // is changed. Without a settings file no key is made.
        if (command == u"init" && QFileInfo::exists(settingsPath))
            ensureStaffKey(settingsPath);
        // Only init may create the database; for every other command a missing SQLite file is an
        // error.
        db = openDatabase(settingsPath, command == u"init");
        if (command == u"init")
            return runInit(*db);
        // init has to return before this check, because it is the command that brings an old
        // schema up to date. The commands below may all rely on the current tables.
        requireCurrentSchema(*db);
        if (command == u"shop")
            return runShop(*db, args);
        if (command == u"staff")
            return runStaff(*db, args, words.value(1));
        if (command == u"upgrade-passwords")
            return runUpgrade(*db);
        if (command == u"import")
            return runImport(*db, args, words[1], words[2]);
        // The kind is fixed, since the second word is "import" here; the file is the third word,
        // as with `import`.
        if (command == u"zipcode")
            return runImport(*db, args, QStringLiteral("zipcode"), words[2]);
        // Only `demo` is left at this point. A command added to `known` without a branch of its
        // own above would end up here and load demo data.
        return runDemo(*db, args);
    } catch (const Failure& f) {
        err() << QStringLiteral("velmora-admin: ") << f.text << Qt::endl;
        if (f.showUsage)
            err() << QString::fromUtf8(kUsage);
    } catch (const AdminError& e) {
        err() << QStringLiteral("velmora-admin: ") << e.text() << Qt::endl;
    } catch (const DbError& e) {
        err() << QStringLiteral("velmora-admin: 데이터베이스 오류: ")
              << masked(e.text(), db ? db->config().password : QString()) << Qt::endl;
    } catch (const std::exception& e) {
        err() << QStringLiteral("velmora-admin: ") << QString::fromLocal8Bit(e.what()) << Qt::endl;
    }
    // Reached from every handler above; a command that succeeds has already returned 0.
    return 1;
}
