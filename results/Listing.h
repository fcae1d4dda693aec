// One listing as a provider hands it over, before intake has cleaned it: the
// value every provider, the page bridge and the secondary lane give to the
// record sink, and the one record intake takes apart.
#pragma once

#include <QString>

namespace vantorel {

struct Listing {
    QString title;
    QString phone;     // raw phone text as the service gave it (intake splits it)
    QString address;
    QString city;      // "zone": the city of the task the listing was found for
    QString industry;  // the task's keyword followed by one blank, as stored
    // Coordinate texts in the order the service gives them: longitude then
    // latitude for the page providers, Tianditu and Baidu; latitude then
    // longitude for Tencent. The grid shows x + "," + y.
    QString x;
    QString y;
    QString url;  // source link; empty where the service has none

    bool operator==(const Listing&) const = default;
};

} // namespace vantorel
