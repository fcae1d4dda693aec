// Runs the real vantorel-collect in a scratch folder against the fake map
// services and reads its CSV back: the harness of every end-to-end test of
// the collector. Each run gets the endpoints file of the services, a fast
// tick and its own APPDATA.
#pragma once

#include "tests/app/CsvReader.h"
#include "tests/common/TestSupport.h"
#include "tests/fakes/FakeMapServices.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantorel::test {

const QStringList kHeader = {"编号", "标题名称", "手机", "座机", "地址", "城市", "关键字", "数据源", "坐标", "来源网址"};

struct CollectorRun {
    int exitCode = -1;
    QString stderrText;
    QList<QStringList> rows;  // without the header; CSV output only
    bool fileWritten = false;
    QString outputPath;       // the output file, for the other formats
};

class Collector {
public:
    // The scratch folder the collector runs in (its store, its output).
    QString dir() const { return dir_.path(); }

    explicit Collector(FakeMapServices& services) : endpoints_(services.writeEndpointsFile(dir_.path())) {
        QDir(dir_.path()).mkpath("appdata");
        // The page-script library is installed beside the program, and the
        // collector looks for it in its working folder.
        QFile::copy(binDir() + "/jqlite", dir_.filePath("jqlite"));
    }

    // tickScale: page-driven providers need time for real pages to render;
    // the API providers run at 0.02.
    CollectorRun run(const QStringList& args, const QString& output = "out.csv", const QString& tickScale = "0.02") {
        QProcess p;
        start(p, args, output, tickScale);
        p.waitForFinished(180000);
        return finished(p, output);
    }

    // Starts the collector without waiting for it (a test that kills it, or
    // runs a second one beside it); finished() reads its result.
    void start(QProcess& p, const QStringList& args, const QString& output = "out.csv",
               const QString& tickScale = "0.02") {
        p.setProperty("collectorArgs", args);
        p.setWorkingDirectory(dir_.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", dir_.filePath("appdata"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        const QString outPath = dir_.filePath(output);
        QFile::remove(outPath);
        p.start(binDir() + "/vantorel-collect",
                args + QStringList{"--endpoints", endpoints_, "--tick-scale", tickScale, "--output", outPath});
    }

    CollectorRun finished(QProcess& p, const QString& output = "out.csv") {
        const QStringList args = p.property("collectorArgs").toStringList();
        const QString outPath = dir_.filePath(output);
        CollectorRun r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.stderrText = QString::fromUtf8(p.readAllStandardError());
        r.fileWritten = QFile::exists(outPath);
        r.outputPath = outPath;
        if (!output.endsWith(".csv"))
            return r;
        bool bom = false;
        QList<QStringList> rows = readCsv(outPath, &bom);
        if (r.fileWritten) {
            EXPECT_TRUE(bom);
            // The ten grid columns, and the WGS-84 pair after them with --wgs84.
            const QStringList wgs84 = {"WGS-84经度", "WGS-84纬度"};
            EXPECT_EQ(rows.value(0), args.contains("--wgs84") ? kHeader + wgs84 : kHeader);
        }
        r.rows = rows.mid(1);
        return r;
    }

private:
    QTemporaryDir dir_;
    QString endpoints_;
};


// A listing of the fake dataset as it must come out: found for that city
// and keyword.
struct Expected {
    FakePoi poi;
    QString city;
    QString keyword;
};

// Every expected listing is in the CSV exactly once (by title), with its
// phone text (a landline), address, city, keyword and data source.
inline void expectEachListingOnce(const CollectorRun& run, const QMap<QString, Expected>& expected,
                                  const QString& source) {
    QMap<QString, QStringList> byTitle;
    for (const QStringList& row : run.rows) {
        EXPECT_FALSE(byTitle.contains(row.value(1))) << "twice: " << row.value(1).toStdString();
        byTitle.insert(row.value(1), row);
    }
    EXPECT_EQ(byTitle.keys(), expected.keys()) << run.stderrText.toStdString();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QStringList row = byTitle.value(it.key());
        if (row.isEmpty())
            continue;
        EXPECT_EQ(row.value(3), it->poi.phone) << it.key().toStdString();
        EXPECT_EQ(row.value(4), it->poi.address) << it.key().toStdString();
        EXPECT_EQ(row.value(5), it->city) << it.key().toStdString();
        EXPECT_EQ(row.value(6), it->keyword) << it.key().toStdString();
        EXPECT_EQ(row.value(7), source);
    }
}

} // namespace vantorel::test
