// Helpers the benchmark programs share: a store filled with many records in
// one transaction, memory read from /proc (peak RSS of this process, PSS of a
// whole process tree) and the median of a few runs. Benchmarks only; the
// machine may be shared, so figures are medians and never assertions.
#pragma once

#include "support/Sqlite.h"
#include "tasks/DBconn.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace vantorel::bench {

inline bool smokeRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") == 0)
            return true;
    return false;
}

// Creates the store at path and puts n records into ditudata, shaped like
// collected listings (about 60 % with a mobile, 70 % with a landline, every
// one with coordinates and a link), each distinct.
inline void fillStore(const QString& path, qint64 n) {
    DBconn(path).initDB();
    Database db(path);
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    Statement insert(db,
                     QStringLiteral("INSERT INTO ditudata(create_time,title,mobile,phone,address,url,city,"
                                    "keyword,datasource,x,y) VALUES(?,?,?,?,?,?,?,?,?,?,?)"));
    db.transaction([&] {
        for (qint64 i = 1; i <= n; ++i) {
            insert.bind(1, QStringLiteral("2026-01-02 03:04:05"));
            insert.bind(2, QStringLiteral("杭州西湖区老王面馆第%1分店").arg(i));
            insert.bind(3, i % 5 < 3 ? QStringLiteral("13%1").arg(800000000 + i, 9, 10, QLatin1Char('0'))
                                     : QString());
            insert.bind(4, i % 10 < 7 ? QStringLiteral("0571-%1").arg(80000000 + i) : QString());
            insert.bind(5, QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(i));
            insert.bind(6, QStringLiteral("https://map.example.com/poi/%1").arg(i));
            insert.bind(7, QStringLiteral("杭州市"));
            insert.bind(8, QStringLiteral("餐饮 "));
            insert.bind(9, QStringLiteral("高德"));
            insert.bind(10, QString::number(120.0 + double(i % 10000) / 100000.0, 'f', 6));
            insert.bind(11, QString::number(30.0 + double(i % 7919) / 100000.0, 'f', 6));
            insert.run();
        }
    });
}

// Peak resident set of this process, in MB.
inline double peakRssMb() {
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Proportional set size of one process (smaps_rollup), in kB; 0 when gone.
inline qint64 pssKb(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The process and every descendant (by the parent ids in /proc).
inline std::vector<qint64> processTree(qint64 root) {
    std::vector<std::pair<qint64, qint64>> links; // pid, parent
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (comm) state ppid ...": comm may hold blanks; read after ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        links.push_back({pid, fields.value(1).toLongLong()});
    }
    std::vector<qint64> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : links)
            if (parent == tree[i])
                tree.push_back(pid);
    return tree;
}

// Sum of PSS over the tree rooted at pid, in MB.
inline double treePssMb(qint64 root) {
    qint64 kb = 0;
    for (qint64 pid : processTree(root))
        kb += pssKb(pid);
    return double(kb) / 1024.0;
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace vantorel::bench
