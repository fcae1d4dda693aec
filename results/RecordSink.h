// Where every collected listing goes: record intake implements it; the page
// bridge, the providers and their workers call it (workers through a
// synchronous hand-over to the main thread). Main thread only.
#pragma once

#include <QString>

namespace vantorel {

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // The POI record: title, raw phone text, address, the task's city, the
    // task's keyword followed by one blank, the two coordinate texts (page
    // records: longitude, latitude) and the source link.
    virtual void addRowToTable(const QString& title, const QString& pMobile, const QString& address,
                               const QString& zone, const QString& industry, const QString& X,
                               const QString& Y, const QString& url) = 0;
};

} // namespace vantorel
