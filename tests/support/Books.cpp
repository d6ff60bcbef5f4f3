/*
 * Builds a throwaway set of books in a temporary folder, so that a test can start from known
 * accounts, balances and vouchers. The constructor creates the database, runs the schema script
 * and writes the Status row; the builder methods then add to it and return the object, so calls
 * can be chained. Accounts have to come first, parent before child, because balances, figures and
 * vouchers throw std::logic_error for an unknown code. The free functions at the end turn query
 * results into text lines that tests can compare.
 */
#include "tests/support/Books.h"

#include "app/SqlScripts.h"
#include "app/modFunction.h"

#include <stdexcept>

namespace testing_support {

namespace {

constexpr char kPassword[] = "books-of-a-test";

QString text(const QString& value) { return value.trimmed().isEmpty() ? QStringLiteral(" ") : value.trimmed(); }

}  // namespace

// A startMonth of 0 means the books begin in the given month: month 5 with startMonth 0 stores 5
// for both.
Books::Books(int year, int month, int startMonth) : year_(year), startMonth_(startMonth ? startMonth : month) {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    db_ = engine::createDatabase(path(), QString::fromLatin1(kPassword));
    RunSqlScripts(db_, {ReadSqlScript(QStringLiteral(QV_SCHEMA_FILE))});
    db_.execute(QStringLiteral("insert into Status (Year, Month, StartMonth, Company, HyName, IniInfo, IsHsxm, "
                               "IsHssl, IsCompany) values (?, ?, ?, ?, '', 1, 0, 0, 0)"),
                {QString::number(year), QString::number(month), QString::number(startMonth_),
                 QStringLiteral("测试单位")});
}

Books::~Books() {
    if (!db_.isNull())
        db_.close();
}

QString Books::path() const { return dir_.filePath(QStringLiteral("samples.mdb")); }

Books& Books::account(const QString& code, const QString& name) {
    engine::Transaction t(db_);
    const QString parent = ParentCode(code);
    // An update count of 0 means the parent row does not exist. Otherwise the parent turns into a
    // summary account, while the new account below starts as a detail one.
    if (!parent.isEmpty() &&
        db_.execute(QStringLiteral("update kmmx set km_mx = ? where km_id = ?"), {false, parent}) == 0)
        throw std::logic_error(("no parent account for " + code).toStdString());
    db_.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx) values (?, ?, ?)"),
                {code, name.isEmpty() ? QStringLiteral("科目") + code : name, true});
    t.commit();
    return *this;
}

Books& Books::opening(const QString& code, Money debit, Money credit) {
    engine::Transaction t(db_);
    // Climbs from the account to its topmost parent, adding the same amounts at each level so that
    // summary accounts keep agreeing with their details. Repeated calls add up.
    for (QString c = code; !c.isEmpty(); c = ParentCode(c)) {
        for (int period : {0, startMonth_ - 1}) {
            PeriodFigures f = ReadPeriodFigures(db_, c, period);
            f.jfye += debit;
            f.dfye += credit;
            if (!WritePeriodFigures(db_, c, period, f))
                throw std::logic_error(("no account " + c).toStdString());
            // With start month 1 both periods are 0, and a second pass would double the balance.
            // With start month 3 the periods are 0 and 2.
            if (startMonth_ == 1)
                break;
        }
    }
    t.commit();
    return *this;
}

Books& Books::figures(const QString& code, int period, const PeriodFigures& f) {
    if (!WritePeriodFigures(db_, code, period, f))
        throw std::logic_error(("no account " + code).toStdString());
    return *this;
}

Books& Books::voucher(int id, const QDate& date, std::initializer_list<Line> lines, State state) {
    engine::Transaction t(db_);
    // A single space marks a missing signature. Entered leaves both blank, Posted fills both, and
    // any other state has only the auditor.
    const QString auditor = state == State::Entered ? QStringLiteral(" ") : QString::fromUtf8(kAuditor);
    const QString poster = state == State::Posted ? QString::fromUtf8(kAdministrator) : QStringLiteral(" ");
    db_.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs) values (?, ?, ?, ?, ?, 0)"),
                {id, date, QString::fromUtf8(kMaker), auditor, poster});
    for (const Line& line : lines) {
        // The line stores its own copy of the account name, read from the chart here.
        auto rs = db_.openRecordset(QStringLiteral("select km_name from kmmx where km_id = ?"), {line.code});
        if (rs.eof())
            throw std::logic_error(("no account " + line.code).toStdString());
        db_.execute(QStringLiteral("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, ?, ?, ?, ?)"),
                    {id, line.code, rs.text(QStringLiteral("km_name")), text(line.summary), line.debit, line.credit});
    }
    t.commit();
    return *this;
}

void Books::close() { db_.close(); }

void Books::reopen() {
    db_ = engine::DBEngine::defaultWorkspace().openDatabase(path(), true, false,
                                                           QStringLiteral(";PWD=") + QString::fromLatin1(kPassword));
}

std::vector<std::string> rowsOf(engine::Database db, const QString& sql, const QVariantList& params) {
    std::vector<std::string> out;
    for (auto rs = db.openRecordset(sql, params); !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (const QString& field : rs.fieldNames())
            row << rs.text(field);
        out.push_back(row.join(u'|').toStdString());
    }
    return out;
}

std::vector<std::string> tablesOf(engine::Database db, std::initializer_list<const char*> tables) {
    std::vector<std::string> out;
    for (const char* table : tables) {
        // The table name goes in as a line of its own, so an empty table still shows in the
        // result.
        out.emplace_back(table);
        const std::vector<std::string> rows = rowsOf(db, QStringLiteral("select * from ") + QString::fromLatin1(table));
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

}  // namespace testing_support
