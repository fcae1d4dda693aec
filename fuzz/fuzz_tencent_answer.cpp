// The Tencent place-search answer: any body is read or refused, never a crash.
#include "fuzz/FuzzInput.h"
#include "providers/dituTengxunAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int count = 0;
    QList<vantorel::QqRecord> records;
    const bool read = vantorel::parseQqAnswer(vantorel::fuzz::text(data, size), &count, &records);
    if (!read && !records.isEmpty())
        __builtin_trap();
    return 0;
}
