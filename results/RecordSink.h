// Where every collected listing goes: record intake implements it; the page
// bridge, the providers and their workers call it (workers through a
// synchronous hand-over to the main thread). Main thread only.
#pragma once

#include "results/Listing.h"

#include <QString>

namespace vantorel {

class RecordSink {
public:
    virtual ~RecordSink() = default;

    // Takes one listing. Implementations report their own failures (intake:
    // a signal for a store failure) rather than throwing at the caller.
    virtual void accept(const Listing& listing) = 0;

    // The record hand-over under its classic name: title, raw phone text,
    // address, the task's city, the task's keyword followed by one blank,
    // the two coordinate texts and the source link, as one Listing.
    void addRowToTable(const QString& title, const QString& pMobile, const QString& address,
                       const QString& zone, const QString& industry, const QString& X, const QString& Y,
                       const QString& url) {
        accept(Listing{title, pMobile, address, zone, industry, X, Y, url});
    }
};

} // namespace vantorel
