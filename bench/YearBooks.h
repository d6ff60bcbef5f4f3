#pragma once
// What the benchmarks on gen_books.py's books share: reading its CSV files, timing a step as
// "STEP: N ms", and ending with the peak memory or the error that stopped the run.
#include "platform/engine/Money.h"
#include "platform/engine/NumberedError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>

namespace yearbooks {

// One CSV record (RFC 4180 quoting, no line breaks inside fields: gen_books.py writes none).
inline QStringList csvFields(const QString& line) {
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

// Every record of a CSV file after its header line.
inline void eachRecord(const QString& path, const std::function<void(const QStringList&)>& f) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("cannot read " + path).toStdString());
    QTextStream in(&file);
    in.readLine();
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            f(csvFields(line));
    }
}

inline Money amount(const QString& text) {
    const auto m = Money::fromDecimalText(text);
    if (!m)
        throw std::runtime_error(("not an amount: " + text).toStdString());
    return *m;
}

// Runs `f` and returns its time in ms.
inline qint64 timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

// Prints "NAME: N ms".
inline void report(const char* name, qint64 ms) {
    std::printf("%s: %lld ms\n", name, static_cast<long long>(ms));
    std::fflush(stdout);
}

// Runs and times one step; prints "NAME: N ms" and returns N.
inline qint64 step(const char* name, const std::function<void()>& f) {
    const qint64 ms = timed(f);
    report(name, ms);
    return ms;
}

// Runs the benchmark's body; an error ends it with its text (exit code 1), a finished run with
// "peak RSS: N MB" last.
inline int run(const std::function<void()>& body) {
    try {
        body();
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

}  // namespace yearbooks
