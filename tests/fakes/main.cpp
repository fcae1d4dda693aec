// Runs the fake map services until interrupted, with a small dataset, and
// prints the endpoints file to pass to vantorel-collect --endpoints.
#include "tests/fakes/FakeMapServices.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vantorel::test::FakeMapServices services;
    QList<vantorel::test::FakePoi> pois;
    for (int i = 0; i < 45; ++i)
        pois.append({QStringLiteral("示例餐厅%1").arg(i), QStringLiteral("1380000%1").arg(1000 + i),
                     QStringLiteral("示例路%1号").arg(i), 120.1 + i * 0.001, 30.2 + i * 0.001, true});
    services.setPois(QStringLiteral("杭州市"), QStringLiteral("餐饮"), pois);
    const QString file = services.writeEndpointsFile(QDir::currentPath());
    std::printf("fake map services at %s\nendpoints file: %s\nTencent key: %s\n",
                qPrintable(services.baseUrl()), qPrintable(file),
                qPrintable(vantorel::test::FakeMapServices::validTencentKey()));
    std::fflush(stdout);
    return app.exec();
}
