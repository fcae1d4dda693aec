// The coordinate text shared by the grid and the exports.
#include "results/StoredRecord.h"

namespace vantorel {

QString StoredRecord::coordinates() const {
    if (x.isEmpty() || y.isEmpty())
        return QString();
    return x + QLatin1Char(',') + y;
}

} // namespace vantorel
