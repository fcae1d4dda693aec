// The Tianditu POI answer: any body gives a list of listings, never a crash.
#include "fuzz/FuzzInput.h"
#include "providers/dituTian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<vantorel::Listing> listings =
        vantorel::TOBJTian::parseAnswer(vantorel::fuzz::text(data, size), QStringLiteral("杭州市"), QStringLiteral("餐饮"));
    for (const vantorel::Listing& l : listings)
        if (l.city != QStringLiteral("杭州市"))
            __builtin_trap();
    return 0;
}
