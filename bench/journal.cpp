// The voucher journal on a year of books written by gen_books.py: every line read in one
// statement and filled into the journal's grid offscreen, one line per step ("STEP: N ms"),
// then the memory. bench_journal BOOKS_DIR
#include "bench/YearBooks.h"
#include "app/SqlScripts.h"
#include "platform/engine/Engine.h"
#include "platform/forms/FlexGrid.h"
#include "vouchers/Journal.h"
#include "vouchers/frmView.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

using namespace yearbooks;

// The vouchers as entered: jzpz and pzmx only, in one transaction.
void loadBooks(engine::Database db, const QString& dir) {
    RunSqlScripts(db, {ReadSqlScript(QStringLiteral(QV_SCHEMA))});
    // Filled before the vouchers are read, because each line stores the account's name beside its
    // code; a code not in accounts.csv gets an empty name.
    QHash<QString, QString> names;
    eachRecord(dir + "/accounts.csv", [&](const QStringList& r) { names.insert(r.value(0), r.value(1)); });
    engine::Transaction t(db);
    qint64 last = 0;
    // One record is one voucher line, and a new id starts a new voucher: ids 7, 7, 8 make two rows
    // in jzpz and three in pzmx. This needs the lines of a voucher to stand together in the file
    // and ids other than 0, the starting value of last.
    eachRecord(dir + "/vouchers.csv", [&](const QStringList& r) {
        const qint64 id = r[0].toLongLong();
        if (id != last) {
            db.execute("insert into jzpz (pz_id, pz_date, pz_zd) values (?, ?, ?)",
                       {id, QDate::fromString(r[1], Qt::ISODate), QStringLiteral("许慧敏")});
            last = id;
        }
        db.execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, ?, ?, ?, ?)",
                   {id, r[2], names.value(r[2]), r[3], amount(r[4]), amount(r[5])});
    });
    t.commit();
}

// Resident memory from the kernel's status file, whose figure is in kB: "VmRSS: 204800 kB" gives
// 200, rounded down. Returns -1 where the file cannot be opened or has no such line.
long residentMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which loads the platform plugin as it is constructed. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench_journal BOOKS_DIR  (BOOKS_DIR written by gen_books.py)\n");
        return 2;
    }
    return yearbooks::run([&] {
        // Set before createDatabase, so that the books are created under the lower cost.
        engine::setHashCost(engine::HashCost::Minimum);
        // Declared before db so that it is destroyed after it: the database handle goes first,
        // then the folder with the file.
        QTemporaryDir work;
        engine::Database db = engine::createDatabase(work.filePath("samples.mdb"), "bench");
        step("load books", [&] { loadBooks(db, args[0]); });
        // Read after loading, so memory already taken by then is left out of the final difference.
        const long before = residentMB();
        forms::FlexGrid grid;
        grid.resize(1200, 800);
        // Declared outside the steps because the first one fills it and the second one reads it.
        std::vector<vouchers::JournalRow> rows;
        const qint64 read = step("journal read", [&] { rows = vouchers::LoadJournal(db); });
        const qint64 fill = step("journal grid", [&] { FillJournalGrid(grid, rows); });
        // The title row is not counted as a line.
        std::printf("journal fill: %lld ms (%d lines)\n", static_cast<long long>(read + fill), grid.rows() - 1);
        rows = {};
        // Where residentMB cannot read the status file both readings are -1 and this prints 0.
        std::printf("memory of the filled journal: %ld MB\n", residentMB() - before);
    });
}
