// A year of books through the core operations, the grids of the journal and the ledgers and
// printing to PDF, one line per step ("STEP: N ms"), then the peak memory. Reads the books
// written by gen_books.py: bench_year BOOKS_DIR [--keep FILE].
#include "bench/YearBooks.h"
#include "accounts/Chart.h"
#include "accounts/Initialisation.h"
#include "accounts/Wizard.h"
#include "app/SqlScripts.h"
#include "app/modMain.h"
#include "ledgers/LedgerSheets.h"
#include "ledgers/Ledgers.h"
#include "ledgers/frmAll.h"
#include "ledgers/frmPart.h"
#include "platform/engine/Engine.h"
#include "platform/forms/FlexGrid.h"
#include "platform/preview/SystemPrinter.h"
#include "printing/CPreViewPrint.h"
#include "printing/GridSheet.h"
#include "printing/VoucherSheet.h"
#include "users/Rights.h"
#include "vouchers/Voucher.h"
#include "vouchers/Periods.h"
#include "vouchers/VoucherBatch.h"
#include "vouchers/frmView.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

namespace {

using namespace yearbooks;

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

// Fresh books as supplied (a status row, the account set not yet enabled, the users the year is
// worked by), initialised and started for `year` with first period 1 as the administrator and the
// wizard leave them.
void initialise(engine::Database db, int year) {
    RunSqlScripts(db, {ReadSqlScript(QStringLiteral(QV_SCHEMA))});
    db.execute("insert into Status (Year, Month, StartMonth, Company, HyName, IniInfo, IsHsxm, IsHssl, IsCompany) "
               "values ('', '', '', '', '', 0, 0, 0, 0)");
    for (const auto& [name, role] : {std::pair{QStringLiteral("何文涛"), Rights::kAdministrator},
                                     std::pair{QStringLiteral("许慧敏"), Rights::kVoucherMaker},
                                     std::pair{QStringLiteral("邓立新"), Rights::kVoucherAuditor}})
        db.execute("insert into User (PersonName, PersonLevel, PassWord) values (?, ?, '')", {name, role});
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

// The vouchers of vouchers.csv as the entry window would hold them: lines in file order, each
// with its account's name as the pick list shows it.
QList<vouchers::Voucher> readVouchers(engine::Database db, const QString& dir, const QString& maker) {
    QHash<QString, QString> names;
    QList<vouchers::Voucher> all;
    eachRecord(dir + "/vouchers.csv", [&](const QStringList& r) {
        const qint64 id = r[0].toLongLong();
        if (all.isEmpty() || all.last().id != id) {
            vouchers::Voucher v;
            v.id = id;
            v.date = QDate::fromString(r[1], Qt::ISODate);
            v.maker = maker;
            all.append(v);
        }
        auto name = names.find(r[2]);
        if (name == names.end()) {
            const auto account = Chart::FindAccount(db, r[2]);
            name = names.insert(r[2], account ? account->name : QString());
        }
        all.last().lines.append(vouchers::VoucherLine{*name, r[2], r[3], amount(r[4]), amount(r[5])});
    });
    return all;
}

// The first vouchers one by one, each in its own transaction as the entry window stores it.
void saveVouchers(engine::Database db, const vouchers::Context& maker, const QList<vouchers::Voucher>& list) {
    for (const vouchers::Voucher& v : list) {
        const vouchers::SavedNew r = vouchers::SaveNewVoucher(db, maker, v);
        if (r.result != vouchers::SaveResult::Stored || r.id != v.id)
            throw std::runtime_error(("voucher " + QString::number(v.id) + " refused: " + QString::number(int(r.result)))
                                         .toStdString());
    }
}

// The rest of the year in one transaction, under the same checks.
void loadVouchers(engine::Database db, const vouchers::Context& maker, const QList<vouchers::Voucher>& list) {
    const vouchers::BatchStore r = vouchers::StoreNewVouchers(db, maker, list);
    if (r.result != vouchers::SaveResult::Stored)
        throw std::runtime_error(("voucher " + QString::number(list.value(r.refused).id) + " refused: " +
                                  QString::number(int(r.result)))
                                     .toStdString());
}

// A refusal of a period run ends the benchmark.
template <typename Result>
void expect(Result got, Result wanted, int period) {
    if (got != wanted)
        throw std::runtime_error(("period " + QString::number(period) + ": " + vouchers::MessageOf(got)).toStdString());
}

// Period `period` posted and, but for the last, closed, as the administrator.
void postAndClose(engine::Database db, int year, int period) {
    const vouchers::PeriodContext ctx{year, period, 1, QStringLiteral("何文涛"), Rights::kAdministrator};
    expect(vouchers::Post(db, ctx), vouchers::PostResult::Posted, period);
    if (period < 12)
        expect(vouchers::Close(db, ctx), vouchers::CloseResult::Closed, period);
}

// A print run that did not write every sheet it sent, one PDF file each, ends the benchmark.
void expectWritten(const printing::PrintResult& r, const char* what) {
    if (r.failed())
        throw std::runtime_error(std::string(what) + ": " + r.error.toStdString());
    if (r.printed == 0 || r.files.size() != r.printed)
        throw std::runtime_error(std::string(what) + ": " + std::to_string(r.printed) + " sheets sent, " +
                                 std::to_string(r.files.size()) + " files written");
}

const printing::AcceptSheet everySheet = [](int, int) { return true; };

// Leaves the books at `path`, replacing what is there.
void keep(const QString& books, const QString& path) {
    QFile::remove(path);
    if (!QFile::copy(books, path))
        throw std::runtime_error(("cannot write " + path).toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    // The grid and print steps need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    return yearbooks::run([&] {
        engine::setHashCost(engine::HashCost::Minimum);
        QTemporaryDir work;
        const QString books = work.filePath("samples.mdb");
        engine::Database db = engine::createDatabase(books, "bench");
        const int year = firstVoucherDate(dir).year();
        initialise(db, year);
        step("add accounts", [&] { addAccounts(db, dir); });

        // Vouchers are dated in the open period only: each period's are saved, loaded and audited
        // while the books stand in it, then it is posted and closed. Each step's time is summed
        // over the periods and printed under the names of the one-pass run; the journal and the
        // last voucher are then read from the posted year.
        QList<vouchers::Voucher> all = readVouchers(db, dir, QStringLiteral("许慧敏"));
        constexpr qsizetype kSavedOneByOne = 1000;
        qint64 saveMs = 0, loadMs = 0, auditMs = 0, postMs = 0;
        qsizetype next = 0;
        for (int period = 1; period <= 12; ++period) {
            const vouchers::Context maker{year, period, QStringLiteral("许慧敏"), Rights::kVoucherMaker};
            const vouchers::Context auditor{year, period, QStringLiteral("邓立新"), Rights::kVoucherAuditor};
            qsizetype end = next;
            while (end < all.size() && all[end].date.year() == year && all[end].date.month() == period)
                ++end;
            const qsizetype oneByOne = std::clamp(kSavedOneByOne - next, qsizetype(0), end - next);
            saveMs += timed([&] { saveVouchers(db, maker, all.mid(next, oneByOne)); });
            if (next + oneByOne < end)
                loadMs += timed([&] { loadVouchers(db, maker, all.mid(next + oneByOne, end - next - oneByOne)); });
            if (next < end)
                auditMs += timed([&] {
                    const vouchers::BatchAudit r = vouchers::AuditVouchers(db, auditor, all[next].id, all[end - 1].id);
                    if (r.verdict != vouchers::AuditVerdict::Ok || r.skipped != 0)
                        throw std::runtime_error("audit refused");
                });
            postMs += timed([&] { postAndClose(db, year, period); });
            next = end;
        }
        if (next != all.size())
            throw std::runtime_error(("voucher " + QString::number(all[next].id) + " is not of " +
                                      QString::number(year) + " in date order").toStdString());
        all.clear();
        all.squeeze();
        report("save 1000 vouchers", saveMs);
        report("load vouchers", loadMs);
        report("audit vouchers", auditMs);

        step("journal fill", [&] {
            forms::FlexGrid grid;
            FillJournalGrid(grid, vouchers::LoadJournal(db));
        });

        step("open last voucher", [&] {
            if (!vouchers::LoadVoucher(db, vouchers::NextID(db) - 1))
                throw std::runtime_error("no last voucher");
        });

        report("post and close 12 periods", postMs);
        step("reverse and repost period 12", [&] {
            const vouchers::PeriodContext ctx{year, 12, 1, QStringLiteral("何文涛"), Rights::kAdministrator};
            expect(vouchers::Unpost(db, ctx), vouchers::UnpostResult::Unposted, 12);
            expect(vouchers::Post(db, ctx), vouchers::PostResult::Posted, 12);
        });
        // Each ledger is built into its work table, read back and filled into a grid as its window does.
        const ledgers::LedgerContext atYearEnd{year, 12, 1};
        forms::FlexGrid generalLedger;
        ReportSheet generalSheet;  // what its print preview draws
        step("general ledger level 2 period 12", [&] {
            if (ledgers::BuildGeneralLedger(db, atYearEnd, 12, 2) != ledgers::LedgerResult::Built)
                throw std::runtime_error("no general ledger");
            const std::vector<ledgers::GeneralLedgerRow> rows = ledgers::ReadGeneralLedger(db);
            if (rows.empty())
                throw std::runtime_error("no general ledger");
            FillGeneralLedgerGrid(generalLedger, rows);
            generalSheet = ledgers::GeneralLedgerSheet(frmAll::kTitle, rows);
        });
        step("detail ledger 10101 period 6", [&] {
            if (ledgers::BuildDetailLedger(db, atYearEnd, {6, QStringLiteral("10101"), false}) != ledgers::LedgerResult::Built)
                throw std::runtime_error("no detail ledger");
            const std::vector<ledgers::DetailLedgerRow> rows = ledgers::ReadDetailLedger(db);
            if (rows.empty())
                throw std::runtime_error("no detail ledger");
            forms::FlexGrid grid;
            FillDetailLedgerGrid(grid, rows);
        });

        // Every sheet a PDF file of its own, in a folder of the run.
        QTemporaryDir prints;
        preview::SystemPrinter::SetPrintToFile(true);
        preview::SystemPrinter::SetPrintFolder(prints.path());
        const QString company = QStringLiteral("基准测试单位");
        const QString user = QStringLiteral("何文涛");
        step("general ledger pdf", [&] {
            modMain::gYear = QString::number(year);
            printing::GridSheet sheet;
            static_cast<ReportSheet&>(sheet) = generalSheet;
            sheet.subtitle = PeriodCaption(QStringLiteral("12"));
            sheet.company = company;
            sheet.user = user;
            CPreViewPrint engine;
            expectWritten(printing::PrintGridSheets(engine, sheet, 1, everySheet), "general ledger pdf");
        });
        step("voucher pdf 100", [&] {
            CPreViewPrint engine;
            for (qint64 id = 1; id <= 100; ++id) {
                const std::optional<vouchers::Voucher> v = vouchers::LoadVoucher(db, id);
                if (!v)
                    throw std::runtime_error("no voucher " + std::to_string(id));
                expectWritten(printing::PrintVoucherSheets(engine, printing::VoucherSheetOf(*v), 1, everySheet),
                              "voucher pdf");
            }
        });
        preview::SystemPrinter::SetPrintFolder(QString());
        db.close();
        if (!keepPath.isEmpty())
            keep(books, keepPath);
    });
}
