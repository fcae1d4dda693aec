// The city table: any file is read as a whole table or refused with a
// reason, and the lines of an accepted one expand any city without a crash.
#include "fuzz/FuzzInput.h"
#include "tasks/CityTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString error;
    const QStringList lines = vantorel::cityTableLines(vantorel::fuzz::bytes(data, size), &error);
    if (lines.isEmpty() == error.isEmpty())
        __builtin_trap();  // a refusal always says why, an acceptance never does
    // The expansion also runs on tables that are not whole (the reader is
    // strict, the expansion must still be safe).
    const QStringList raw = QString::fromLatin1(vantorel::fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    for (const QString& city : {QStringLiteral("杭州市"), QStringLiteral("北京"), raw.value(0).left(8)}) {
        vantorel::districtsOfCity(city, raw, true);
        vantorel::districtsOfCity(vantorel::extractCityName(city), lines, false);
    }
    return 0;
}
