// Whether the two-lane page services deliver every listing when things are
// slow or cut short, measured with the real collector in real Chromium
// against the fake services. Prints, per run, the listings delivered of those
// expected:
//
//   busy    two collections at once (Sogou and 360) at five times the tick
//           speed, three rounds
//   slow    every data answer 3 s late, at the normal tick speed
//   resume  SIGKILL in the middle of the run (after the n-th data request,
//           n = 2, 3, ... over the trials), then --resume: ten trials each
//
// Usage: robustness_bench [busy|slow|resume]... (all three by default).
// Needs build/bin/vantorel-collect (VANTOREL_BIN_DIR overrides) and jqlite.
#include "tests/fakes/FakeMapServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace vantorel::test;

namespace {

QString binDir() {
    const QString fromEnv = qEnvironmentVariable("VANTOREL_BIN_DIR");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bin" : fromEnv;
}

// One collector's folder, its fake services and what it must deliver.
struct Setup {
    FakeMapServices services;
    QTemporaryDir dir;
    QString endpoints;
    QSet<QString> expected;
    QStringList cities = {"东岭市", "西川市", "南屿市", "北津市"};

    Setup() {
        const int sizes[] = {23, 45, 9, 17};
        for (int c = 0; c < cities.size(); ++c) {
            QList<FakePoi> pois;
            for (int i = 0; i < sizes[c]; ++i) {
                const QString name = cities[c].left(2) + QString::number(i);
                pois.append({name, QStringLiteral("0571-8%1").arg(4000000 + c * 100 + i),
                             "路" + QString::number(i), 0, 0, false});
                expected << name;
            }
            services.setPois(cities[c], "餐饮", pois);
        }
        endpoints = services.writeEndpointsFile(dir.path());
        QDir(dir.path()).mkpath("appdata");
        QFile::copy(binDir() + "/jqlite", dir.filePath("jqlite"));
    }

    void start(QProcess& p, QStringList args, const QString& tickScale) {
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", dir.filePath("appdata"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setStandardErrorFile(dir.filePath("stderr.txt"), QIODevice::Append);
        p.start(binDir() + "/vantorel-collect",
                args + QStringList{"--endpoints", endpoints, "--tick-scale", tickScale, "--output",
                                   dir.filePath("out.csv")});
    }
    QStringList runArgs(const char* provider) const {
        QStringList args{"--provider", provider, "--keyword", "餐饮"};
        for (const QString& city : cities)
            args << "--city" << city;
        return args;
    }
    // Titles in the output, and how many rows it has.
    int delivered(int* rows) const {
        QFile f(dir.filePath("out.csv"));
        QSet<QString> titles;
        *rows = 0;
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = f.readAll().split('\n');
            for (int i = 1; i < lines.size(); ++i) {
                const QList<QByteArray> cells = lines[i].split(',');
                if (cells.size() < 2)
                    continue;
                ++*rows;
                titles << QString::fromUtf8(cells[1]).remove('"');
            }
        }
        return int((titles & expected).size());
    }
};

void report(const char* what, const char* provider, int round, Setup& s, int exitCode, qint64 ms) {
    int rows = 0;
    const int got = s.delivered(&rows);
    std::printf("%-7s %-6s run %2d: %3d of %3d listings, %3d rows, exit %d, %5.1f s%s\n", what, provider,
                round, got, int(s.expected.size()), rows, exitCode, double(ms) / 1000.0,
                got == s.expected.size() && rows == got ? "" : "   <-- missing or twice");
    std::fflush(stdout);
}

int exitOf(QProcess& p) {
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void busy() {
    for (int round = 1; round <= 3; ++round) {
        Setup sogou, qihoo;
        QProcess a, b;
        QElapsedTimer clock;
        clock.start();
        sogou.start(a, sogou.runArgs("sogou"), "0.2");
        qihoo.start(b, qihoo.runArgs("360"), "0.2");
        a.waitForFinished(-1);
        const qint64 msA = clock.elapsed();
        b.waitForFinished(-1);
        report("busy", "sogou", round, sogou, exitOf(a), msA);
        report("busy", "360", round, qihoo, exitOf(b), clock.elapsed());
    }
}

void slow() {
    for (const auto& [provider, key] : {std::pair{"sogou", "sogou"}, std::pair{"360", "qihoo360"}}) {
        Setup s;
        s.services.site(key)->setDataDelayMs(3000);
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        s.start(p, s.runArgs(provider), "1");
        p.waitForFinished(-1);
        report("slow", provider, 1, s, exitOf(p), clock.elapsed());
    }
}

void resume() {
    for (const auto& [provider, logName] : {std::pair{"sogou", "sogou "}, std::pair{"360", "qihoo360 "}}) {
        for (int trial = 1; trial <= 10; ++trial) {
            Setup s;
            QElapsedTimer clock;
            clock.start();
            QProcess killed;
            s.start(killed, s.runArgs(provider), provider == QString("sogou") ? "0.5" : "0.3");
            // Spread over the run: every run asks for at least a dozen pages.
            const int killAfter = 1 + trial;
            while (killed.state() != QProcess::NotRunning &&
                   s.services.requestLog().filter(QString::fromLatin1(logName)).size() < killAfter)
                killed.waitForFinished(20);
            // (A collector that ended by itself has no process id left to kill.)
            if (killed.processId() <= 0) {
                std::printf("resume  %-6s run %2d: not killed, the run ended first\n", provider, trial);
                continue;
            }
            ::kill(pid_t(killed.processId()), SIGKILL);
            killed.waitForFinished(-1);
            QProcess resumed;
            s.start(resumed, {"--resume"}, provider == QString("sogou") ? "0.5" : "0.3");
            resumed.waitForFinished(-1);
            report("resume", provider, trial, s, exitOf(resumed), clock.elapsed());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList what = app.arguments().mid(1);
    if (what.isEmpty())
        what = {"busy", "slow", "resume"};
    if (what.contains("busy"))
        busy();
    if (what.contains("slow"))
        slow();
    if (what.contains("resume"))
        resume();
    return 0;
}
