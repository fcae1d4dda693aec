// vantorel-collect against a page service whose certificate nobody trusts
// (someone on the network path, or a service misconfigured): real headless
// Chromium refuses the page in both lanes, every task ends at once as a
// network failure that names the certificate, and no listing is accepted.
#include "tests/app/CollectorRunner.h"
#include "tests/common/SelfSignedHttpsServer.h"

#include <QRegularExpression>

using namespace vantorel::test;

TEST(PageSecurityEndToEnd, AServiceWithAnUntrustedCertificateIsRefusedInBothLanes) {
    FakeMapServices services;
    SelfSignedHttpsServer https;
    // Served as the 360 page: were it accepted, its listing would be kept.
    https.addPage("/old", "<html><body><script>app.updateStep('3');"
                          "app.setDataRow('冒充的店', '13800000000', '假地址', 'http://x/1', '', '');"
                          "</script></body></html>");
    QString error;
    ASSERT_TRUE(https.start(&error)) << error.toStdString();

    Collector collector(services);
    const QString endpoints = QDir(collector.dir()).filePath("endpoints.ini");
    QFile file(endpoints);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QRegularExpression("qihoo360=[^\n]*"), "qihoo360=" + https.baseUrl());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    const QString report = QDir(collector.dir()).filePath("report.csv");
    const CollectorRun run = collector.run({"--provider", "360", "--city", "一号市", "--city", "二号市",
                                            "--city", "三号市", "--keyword", "餐饮", "--report", report},
                                           "out.csv", "0.2");
    // The service was never reached: the run says so, as for a refused key.
    EXPECT_EQ(run.exitCode, 5) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("no task was answered by the service"))
        << run.stderrText.toStdString();
    EXPECT_TRUE(run.rows.isEmpty()) << "no listing of the refused page";

    const QList<QStringList> rows = readCsv(report).mid(1);
    ASSERT_EQ(rows.size(), 3) << run.stderrText.toStdString();
    for (const QStringList& row : rows) {
        EXPECT_EQ(row.value(9), "network failure") << row.join(',').toStdString();
        EXPECT_TRUE(row.value(10).startsWith("net::ERR_CERT_")) << row.value(10).toStdString();
        EXPECT_TRUE(row.value(10).contains(https.baseUrl() + "/old")) << row.value(10).toStdString();
    }
    // Both lanes worked (and failed) a task: the summary says so once, in
    // plain words naming the service, with the technical text beside it.
    EXPECT_TRUE(run.stderrText.contains("tasks: 3 network failure")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("network failure: 360：证书无效 (net::ERR_CERT_"))
        << run.stderrText.toStdString();
}
