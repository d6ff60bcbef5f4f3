// qv_mkdb: builds the ledger database (samples.mdb) and the workgroup file (system.mdw) of a
// program folder from the schema and content scripts, with the secrets of the folder's
// installation settings.
//
//   qv_mkdb --out DIR --schema FILE --content FILE [--replace] [--minimum-cost]
//
// A file that exists is kept unless --replace is given; a replaced file is built beside it and
// renamed over it, so a failed build leaves the old one as it was.
#include "app/InstallationSettings.h"
#include "app/SqlScripts.h"
#include "platform/engine/Engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

namespace {

struct Options {
    QString out;
    QString schema;
    QString content;
    bool replace = false;
    bool minimumCost = false;
};

void say(const QString& line) { std::fprintf(stdout, "qv_mkdb: %s\n", qPrintable(line)); }
void complain(const QString& line) { std::fprintf(stderr, "qv_mkdb: %s\n", qPrintable(line)); }

bool parse(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&](QString& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (a == u"--out") {
            if (!next(o.out))
                return false;
        } else if (a == u"--schema") {
            if (!next(o.schema))
                return false;
        } else if (a == u"--content") {
            if (!next(o.content))
                return false;
        } else if (a == u"--replace") {
            o.replace = true;
        } else if (a == u"--minimum-cost") {
            o.minimumCost = true;
        } else {
            return false;
        }
    }
    return !o.out.isEmpty() && !o.schema.isEmpty() && !o.content.isEmpty();
}

// Builds `path` through `make`, which writes a new file at the path it is given.
// Returns false when the file exists and is kept.
bool build(const QString& path, bool replace, const std::function<void(const QString&)>& make) {
    if (QFileInfo::exists(path) && !replace) {
        say(QStringLiteral("kept existing %1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    try {
        make(temp);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        throw std::runtime_error(qPrintable(QStringLiteral("cannot replace %1").arg(path)));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        complain(QStringLiteral("usage: qv_mkdb --out DIR --schema FILE --content FILE [--replace] [--minimum-cost]"));
        return 2;
    }
    try {
        if (!QDir().mkpath(o.out))
            throw std::runtime_error(qPrintable(QStringLiteral("cannot create folder %1").arg(o.out)));
        const InstallationSettings settings = InstallationSettings::load(o.out);
        // The installation keeps its secrets in its own owner-only settings file from the start.
        if (!QFileInfo::exists(QDir(o.out).filePath(QString::fromLatin1(InstallationSettings::kFileName)))) {
            settings.save(o.out);
            say(QStringLiteral("made %1").arg(QString::fromLatin1(InstallationSettings::kFileName)));
        }
        engine::setHashCost(o.minimumCost || settings.minimumHashCost ? engine::HashCost::Minimum
                                                                       : engine::HashCost::Interactive);
        const QList<SqlScript> scripts = {
            ReadSqlScript(o.schema),
            ReadSqlScript(o.content),
        };
        const QDir dir(o.out);

        const QString workgroup = dir.filePath(QStringLiteral("system.mdw"));
        if (build(workgroup, o.replace, [&](const QString& path) {
                engine::createWorkgroup(path, settings.workgroupUser, settings.workgroupPassword);
            }))
            say(QStringLiteral("made %1").arg(QDir::toNativeSeparators(workgroup)));

        const QString ledger = dir.filePath(QStringLiteral("samples.mdb"));
        if (build(ledger, o.replace, [&](const QString& path) {
                engine::Database db = engine::createDatabase(path, settings.databasePassword);
                RunSqlScripts(db, scripts);
                db.close();
            }))
            say(QStringLiteral("made %1 (%2 schema and %3 content statements)")
                    .arg(QDir::toNativeSeparators(ledger))
                    .arg(scripts[0].statements.size())
                    .arg(scripts[1].statements.size()));
    } catch (const NumberedError& e) {
        complain(QStringLiteral("%1: %2").arg(e.source(), e.description()));
        return 1;
    } catch (const std::exception& e) {
        complain(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
