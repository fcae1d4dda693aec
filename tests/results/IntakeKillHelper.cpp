// Child process of the kill test: takes records through intake into the
// store given as its argument, forever, and prints the number of every
// record once intake has returned for it. The test kills it with SIGKILL
// and then expects every printed record in the store.
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
class Inputs : public vantorel::IntakeInputs {
public:
    bool noLandline() const override { return false; }
    bool requireContact() const override { return false; }
    bool phoneDedup() const override { return false; }
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    vantorel::RecordStore store(QString::fromLocal8Bit(argv[1]));
    vantorel::ResultModel model;
    Inputs inputs;
    vantorel::RecordIntake intake(model, inputs, &store);
    intake.setRun({3, false, QStringLiteral("百度"), {}, {}});
    for (long i = 0;; ++i) {
        const QString n = QString::number(i);
        intake.addRowToTable(QStringLiteral("店") + n,
                             QStringLiteral("1380000%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                             QStringLiteral("路") + n, QStringLiteral("杭州市"), QStringLiteral("餐饮 "),
                             QString(), QString(), QString());
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
}
