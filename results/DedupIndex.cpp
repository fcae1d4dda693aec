// Hash sets of the de-duplication keys; see DedupIndex.h for the rules.
#include "results/DedupIndex.h"

#include <QHashFunctions>

namespace vantorel {

size_t qHash(const DedupIndex::FullKey& key, size_t seed) {
    return qHashMulti(seed, key.title, key.address, key.mobiles, key.landline);
}

size_t qHash(const DedupIndex::PhoneKey& key, size_t seed) {
    return qHashMulti(seed, key.mobiles, key.landline);
}

bool DedupIndex::isDuplicate(Mode mode, const QString& title, const QString& address, const QString& mobiles,
                             const QString& landline) const {
    if (mode == Mode::Phone) {
        if (!mobiles.isEmpty() && !landline.isEmpty())
            return phonePairs_.contains(PhoneKey{mobiles, landline});
        if (!landline.isEmpty())
            return landlines_.contains(landline);
        if (!mobiles.isEmpty())
            return mobiles_.contains(mobiles);
    }
    return full_.contains(FullKey{title, address, mobiles, landline});
}

void DedupIndex::add(const QString& title, const QString& address, const QString& mobiles,
                     const QString& landline) {
    full_.insert(FullKey{title, address, mobiles, landline});
    if (!mobiles.isEmpty() && !landline.isEmpty())
        phonePairs_.insert(PhoneKey{mobiles, landline});
    if (!mobiles.isEmpty())
        mobiles_.insert(mobiles);
    if (!landline.isEmpty())
        landlines_.insert(landline);
}

void DedupIndex::clear() {
    full_ = {};
    phonePairs_ = {};
    mobiles_ = {};
    landlines_ = {};
}

} // namespace vantorel
