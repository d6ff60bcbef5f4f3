// A year of books through the core operations, one line per step ("STEP: N ms"), then the peak
// memory. Reads the books written by gen_books.py: bench_year BOOKS_DIR.
#include "app/SqlScripts.h"
#include "platform/engine/Engine.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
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

// Fresh books holding the chart and the vouchers of the year, entered and not yet audited.
void load(engine::Database db, const QString& dir) {
    RunSqlScripts(db, {ReadSqlScript(QStringLiteral(QV_SCHEMA))});
    engine::Transaction t(db);
    QHash<QString, QString> names;
    eachRecord(dir + "/accounts.csv", [&](const QStringList& r) {
        names.insert(r[0], r[1]);
        db.execute("insert into kmmx (km_id, km_name, km_mx) values (?, ?, ?)", {r[0], r[1], r[2] == "True"});
    });
    qint64 last = 0;
    int year = 0, month = 0;
    eachRecord(dir + "/vouchers.csv", [&](const QStringList& r) {
        const qint64 id = r[0].toLongLong();
        if (id != last) {
            const QDate date = QDate::fromString(r[1], Qt::ISODate);
            db.execute("insert into jzpz (pz_id, pz_date, pz_zd) values (?, ?, ?)", {id, date, QStringLiteral("许慧敏")});
            if (!year)
                year = date.year(), month = date.month();
            last = id;
        }
        db.execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, ?, ?, ?, ?)",
                   {id, r[2], names.value(r[2]), r[3], amount(r[4]), amount(r[5])});
    });
    db.execute("insert into Status (Year, Month, StartMonth, Company, HyName, IniInfo, IsHsxm, IsHssl, IsCompany) "
               "values (?, ?, ?, '', '', 1, 0, 0, 0)",
               {QString::number(year), QString::number(month), QString::number(month)});
    t.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_year BOOKS_DIR (written by gen_books.py)\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    try {
        engine::setHashCost(engine::HashCost::Minimum);
        QTemporaryDir work;
        engine::Database db = engine::createDatabase(work.filePath("samples.mdb"), "bench");
        step("load", [&] { load(db, dir); });
        db.close();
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
