// Odd and hostile input through vantorel-collect: cities and keywords holding
// the characters that separate URL parameters reach the fake services byte
// for byte (each service logs the values it decoded), and arguments and
// files that cannot work are refused, with the reason, before anything
// starts.
#include "tests/app/CollectorRunner.h"
#include "tests/common/TestSupport.h"
#include "tests/fakes/FakeMapServices.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

// Each would be cut, split or changed if it reached a URL unencoded.
const QStringList kHostileKeywords = {
    "H&M", "C++", "k=v&key=X", "100%", "%26", "a#b", "x?y=1", "\"q\"", "back\\slash", "<b>", "a;b", "é中/文", "=1+2",
};

// The fake services find a listing for every city and keyword pair; its
// title names the pair, so the CSV shows which query the service understood.
QSet<QString> addPairs(FakeMapServices& services, const QStringList& cities) {
    QSet<QString> expected;
    int n = 0;
    for (const QString& city : cities)
        for (const QString& keyword : kHostileKeywords) {
            const QString title = QStringLiteral("店%1 %2").arg(++n).arg(keyword);
            services.setPois(city, keyword, {{title, QStringLiteral("1380000%1").arg(n, 4, 10, QChar('0')), "路"}});
            expected << title + QLatin1Char('|') + city;
        }
    return expected;
}

QSet<QString> titlesAndCities(const QList<QStringList>& rows) {
    QSet<QString> out;
    for (const QStringList& row : rows)
        out << row.value(1) + QLatin1Char('|') + row.value(5);
    return out;
}

// vantorel-collect with exactly these arguments (the harness would add its
// own --endpoints and --tick-scale after them, and the last one counts).
CollectorRun runExactly(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", dir + "/appdata");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(binDir() + "/vantorel-collect", args + QStringList{"--output", dir + "/refused.csv"});
    p.waitForFinished(60000);
    CollectorRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.stderrText = QString::fromUtf8(p.readAllStandardError());
    r.fileWritten = QFile::exists(dir + "/refused.csv");
    return r;
}

QStringList cityAndKeywordArgs(const QStringList& cities) {
    QStringList args;
    for (const QString& city : cities)
        args << "--city" << city;
    for (const QString& keyword : kHostileKeywords)
        args << "--keyword" << keyword;
    return args;
}

} // namespace

TEST(HostileInputEndToEnd, OddCitiesAndKeywordsReachEveryServiceByteForByte) {
    struct Case {
        QString provider;
        QStringList cities;
        QString logFormat;  // the service's log line for a city and keyword
        QString tickScale;
    };
    // Tuba reads a typed entry of five characters or more as a province and
    // city, so its odd texts are keywords only.
    const QList<Case> cases = {
        {"tianditu", {"测试市", "A&B=C+D"}, "tianditu %1|%2|0", "0.02"},
        {"tencent", {"测试市", "A&B=C+D"}, "tencent %1|%2|1", "0.02"},
        {"tuba", {"测试市"}, "tuba %1|%2|1", "0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider.toStdString());
        FakeMapServices services;
        const QSet<QString> expected = addPairs(services, c.cities);
        Collector collector(services);
        const CollectorRun run =
            collector.run(QStringList{"--provider", c.provider, "--tencent-key", FakeMapServices::validTencentKey()} +
                              cityAndKeywordArgs(c.cities),
                          "out.csv", c.tickScale);
        ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();

        const QStringList log = services.requestLog();
        for (const QString& city : c.cities)
            for (const QString& keyword : kHostileKeywords)
                EXPECT_TRUE(log.contains(c.logFormat.arg(city, keyword)))
                    << (city + " / " + keyword).toStdString() << "\n" << log.join('\n').toStdString();
        // Every pair found its own listing, and only that one.
        EXPECT_EQ(titlesAndCities(run.rows), expected);
    }
}

// Arguments and files that cannot work end the collector with exit 2 and a
// message naming the limit or the file, before any browser starts or any
// request is made.
TEST(HostileInputEndToEnd, ArgumentsThatCannotWorkAreRefusedBeforeAnythingStarts) {
    FakeMapServices services;
    Collector collector(services);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(collector.dir() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return file.fileName();
    };
    QStringList manyCities;
    for (int i = 0; i < 101; ++i)
        manyCities << QStringLiteral("城市%1").arg(i);
    const QString misspelt = write("misspelt.ini", "[endpoint]\ntianditu=http://127.0.0.1:1\n");
    const QString unknownKey = write("key.ini", "[endpoints]\ntiandtu=http://127.0.0.1:1\n");
    const QString badUrl = write("url.ini", "[endpoints]\ntianditu=127.0.0.1:1/x\n");
    const QString garbage = write("garbage.ini", QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QString emptyKey = write("empty.key", "\n");

    struct Case {
        const char* name;
        QStringList args;
        QString message;
    };
    const QStringList tianditu = {"--provider", "tianditu", "--keyword", "餐饮"};
    const QList<Case> cases = {
        {"101 cities in one --city", tianditu + QStringList{"--city", manyCities.join(',')},
         "too many cities: 101 given, at most 100"},
        {"101 cities over two --city", tianditu + QStringList{"--city", manyCities.mid(0, 50).join("，"), "--city",
                                                              manyCities.mid(50).join('\n')},
         "too many cities: 101 given, at most 100"},
        {"tick scale nan", tianditu + QStringList{"--city", "杭州市", "--tick-scale", "nan"},
         "--tick-scale must be a number from 0.001 to 1000"},
        {"tick scale inf", tianditu + QStringList{"--city", "杭州市", "--tick-scale", "inf"},
         "--tick-scale must be a number from 0.001 to 1000"},
        {"tick scale 1e300", tianditu + QStringList{"--city", "杭州市", "--tick-scale", "1e300"},
         "--tick-scale must be a number from 0.001 to 1000"},
        {"misspelt section", tianditu + QStringList{"--city", "杭州市", "--endpoints", misspelt},
         "line 1: unknown section [endpoint]"},
        {"unknown key", tianditu + QStringList{"--city", "杭州市", "--endpoints", unknownKey},
         "line 2: unknown key \"tiandtu\""},
        {"unparsable URL", tianditu + QStringList{"--city", "杭州市", "--endpoints", badUrl},
         "tianditu=127.0.0.1:1/x: not a URL"},
        {"garbage file", tianditu + QStringList{"--city", "杭州市", "--endpoints", garbage}, "line 1:"},
        {"missing file", tianditu + QStringList{"--city", "杭州市", "--endpoints", collector.dir() + "/none.ini"},
         "endpoints file not found"},
        {"empty key file", QStringList{"--provider", "tencent", "--city", "杭州市", "--keyword", "餐饮",
                                       "--tencent-key-file", emptyKey},
         "holds no key"},
    };
    for (const Case& c : cases) {
        const CollectorRun run = runExactly(collector.dir(), c.args);
        EXPECT_EQ(run.exitCode, 2) << c.name << "\n" << run.stderrText.toStdString();
        EXPECT_TRUE(run.stderrText.contains(c.message)) << c.name << "\n" << run.stderrText.toStdString();
        EXPECT_FALSE(run.fileWritten) << c.name;
    }
    EXPECT_TRUE(services.requestLog().isEmpty());
}

// The key need not appear on the command line, where every local user sees
// it: the environment variable and the key file work as --tencent-key does.
TEST(HostileInputEndToEnd, TheTencentKeyComesFromTheEnvironmentOrAFile) {
    FakeMapServices services;
    services.setPois("测试市", "餐饮", {{"腾讯店", "13800000001", "路"}});
    Collector collector(services);
    QFile keyFile(collector.dir() + "/tencent.key");
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(FakeMapServices::validTencentKey().toUtf8() + "\n");
    keyFile.close();
    const QStringList args = {"--provider", "tencent", "--city", "测试市", "--keyword", "餐饮", "--fresh"};

    const CollectorRun fromFile = collector.run(args + QStringList{"--tencent-key-file", keyFile.fileName()});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.stderrText.toStdString();
    EXPECT_EQ(fromFile.rows.value(0).value(1), "腾讯店");

    qputenv("VANTOREL_TENCENT_KEY", FakeMapServices::validTencentKey().toUtf8());
    const CollectorRun fromEnvironment = collector.run(args);
    qunsetenv("VANTOREL_TENCENT_KEY");
    ASSERT_EQ(fromEnvironment.exitCode, 0) << fromEnvironment.stderrText.toStdString();
    EXPECT_EQ(fromEnvironment.rows.value(0).value(1), "腾讯店");
}
