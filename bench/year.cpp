// A year of books through the core operations, one line per step ("STEP: N ms"), then the peak
// memory. Reads the books written by gen_books.py: bench_year BOOKS_DIR [--keep FILE].
#include "accounts/Chart.h"
#include "accounts/Initialisation.h"
#include "accounts/Wizard.h"
#include "app/SqlScripts.h"
#include "platform/engine/Engine.h"
#include "users/Rights.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

// One CSV record (RFC 4180 quoting, no line breaks inside fields: gen_books.py writes none).
QStringList csvFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

void eachRecord(const QString& path, const std::function<void(const QStringList&)>& f) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("cannot read " + path).toStdString());
    QTextStream in(&file);
    in.readLine();  // the header
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            f(csvFields(line));
    }
}

Money amount(const QString& text) {
    const auto m = Money::fromDecimalText(text);
    if (!m)
        throw std::runtime_error(("not an amount: " + text).toStdString());
    return *m;
}

void step(const char* name, const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    std::printf("%s: %lld ms\n", name, static_cast<long long>(t.elapsed()));
    std::fflush(stdout);
}

QDate firstVoucherDate(const QString& dir) {
    QDate date;
    QFile file(dir + "/vouchers.csv");
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        in.readLine();  // the header
        const QStringList r = csvFields(in.readLine());
        if (r.size() > 1)
            date = QDate::fromString(r[1], Qt::ISODate);
    }
    if (!date.isValid())
        throw std::runtime_error(("no voucher date in " + dir + "/vouchers.csv").toStdString());
    return date;
}

// Fresh books as supplied (a status row, the account set not yet enabled), initialised and
// started for `year` with first period 1 as the administrator and the wizard leave them.
void initialise(engine::Database db, int year) {
    RunSqlScripts(db, {ReadSqlScript(QStringLiteral(QV_SCHEMA))});
    db.execute("insert into Status (Year, Month, StartMonth, Company, HyName, IniInfo, IsHsxm, IsHssl, IsCompany) "
               "values ('', '', '', '', '', 0, 0, 0, 0)");
    if (Initialisation::InitialiseAccountSet(db, Rights::kAdministrator) != Initialisation::Verdict::Done)
        throw std::runtime_error("initialisation refused");
    const Wizard::StartResult start = Wizard::StoreStart(db, QStringLiteral("基准测试单位"), year, 1);
    if (start.verdict != Wizard::StartVerdict::Stored)
        throw std::runtime_error(Wizard::Message(start.verdict).toStdString());
    Wizard::EnableAccountSet(db);
}

// Every account of the chart through the chart's add rule, parents first as the file lists them.
void addAccounts(engine::Database db, const QString& dir) {
    eachRecord(dir + "/accounts.csv", [&](const QStringList& r) {
        const Chart::Verdict v = Chart::AddAccount(db, r.value(0), r.value(1));
        if (v != Chart::Verdict::Done)
            throw std::runtime_error(("account " + r.value(0) + " refused: " +
                                      Chart::RefusalText(Chart::Operation::Add, v, r.value(0)))
                                         .toStdString());
    });
}

// The vouchers of the year, entered and not yet audited, in one raw step.
void loadVouchers(engine::Database db, const QString& dir) {
    engine::Transaction t(db);
    QHash<QString, QString> names;
    for (auto rs = db.openRecordset("select km_id, km_name from kmmx"); !rs.eof(); rs.moveNext())
        names.insert(rs.text("km_id"), rs.text("km_name"));
    qint64 last = 0;
    eachRecord(dir + "/vouchers.csv", [&](const QStringList& r) {
        const qint64 id = r[0].toLongLong();
        if (id != last) {
            const QDate date = QDate::fromString(r[1], Qt::ISODate);
            db.execute("insert into jzpz (pz_id, pz_date, pz_zd) values (?, ?, ?)", {id, date, QStringLiteral("许慧敏")});
            last = id;
        }
        db.execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, ?, ?, ?, ?)",
                   {id, r[2], names.value(r[2]), r[3], amount(r[4]), amount(r[5])});
    });
    t.commit();
}

// Leaves the books at `path`, replacing what is there.
void keep(const QString& books, const QString& path) {
    QFile::remove(path);
    if (!QFile::copy(books, path))
        throw std::runtime_error(("cannot write " + path).toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString dir, keepPath;
    bool usable = true;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size() && usable; ++i) {
        if (args[i] == "--keep" && i + 1 < args.size())
            keepPath = args[++i];
        else if (dir.isEmpty() && !args[i].startsWith("--"))
            dir = args[i];
        else
            usable = false;
    }
    if (!usable || dir.isEmpty()) {
        std::fprintf(stderr, "usage: bench_year BOOKS_DIR [--keep FILE]  (BOOKS_DIR written by gen_books.py)\n");
        return 2;
    }
    try {
        engine::setHashCost(engine::HashCost::Minimum);
        QTemporaryDir work;
        const QString books = work.filePath("samples.mdb");
        engine::Database db = engine::createDatabase(books, "bench");
        initialise(db, firstVoucherDate(dir).year());
        step("add accounts", [&] { addAccounts(db, dir); });
        step("load vouchers", [&] { loadVouchers(db, dir); });
        db.close();
        if (!keepPath.isEmpty())
            keep(books, keepPath);
    } catch (const NumberedError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
