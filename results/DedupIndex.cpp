// The compact key table of de-duplication; see DedupIndex.h for the rules.
#include "results/DedupIndex.h"

#include <QHashFunctions>

namespace vantorel {

namespace {
// Fixed seeds: the two hashes must be independent of each other, not secret.
constexpr std::size_t kSeedA = 0x9e3779b97f4a7c15ULL;
constexpr std::size_t kSeedB = 0xc2b2ae3d27d4eb4fULL;
// The table is kept at most 4/5 full: short probe runs still (the keys are
// uniform hashes), and never less than 2/5 full after it has grown.
constexpr std::size_t kMaxLoadNumerator = 4, kMaxLoadDenominator = 5;
} // namespace

DedupIndex::Key DedupIndex::keyOf(Kind kind, std::initializer_list<QStringView> fields) {
    QString buffer;
    qsizetype length = 1;
    for (QStringView f : fields)
        length += 2 + f.size();
    buffer.reserve(length);
    buffer.append(QChar(char16_t(kind)));
    for (QStringView f : fields) {
        // Length first: ("ab", "c") and ("a", "bc") must not read alike.
        buffer.append(QChar(char16_t(f.size() >> 16)));
        buffer.append(QChar(char16_t(f.size() & 0xFFFF)));
        buffer.append(f);
    }
    const std::uint64_t second = qHash(QStringView(buffer), kSeedB);
    Key key{std::uint64_t(qHash(QStringView(buffer), kSeedA)), std::uint32_t(second ^ (second >> 32))};
    // The all-zero key marks an empty slot; a real key never takes it.
    if (key.a == 0 && key.b == 0)
        key.b = 1;
    return key;
}

bool DedupIndex::contains(const Key& key) const {
    if (slots_.empty())
        return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::size_t(key.a) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == key)
            return true;
        if (slots_[i].a == 0 && slots_[i].b == 0)
            return false;
    }
}

bool DedupIndex::insert(const Key& key) {
    if ((used_ + 1) * kMaxLoadDenominator > slots_.size() * kMaxLoadNumerator)
        grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::size_t(key.a) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == key)
            return false;
        if (slots_[i].a == 0 && slots_[i].b == 0) {
            slots_[i] = key;
            ++used_;
            return true;
        }
    }
}

void DedupIndex::grow() {
    std::vector<Key> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Key{});
    slots_.shrink_to_fit();
    used_ = 0;
    for (const Key& k : old)
        if (k.a != 0 || k.b != 0)
            insert(k);
}

bool DedupIndex::isDuplicate(Mode mode, const QString& title, const QString& address, const QString& mobiles,
                             const QString& landline) const {
    if (mode == Mode::Phone) {
        if (!mobiles.isEmpty() && !landline.isEmpty())
            return contains(keyOf(PhonePair, {mobiles, landline}));
        if (!landline.isEmpty())
            return contains(keyOf(Landline, {landline}));
        if (!mobiles.isEmpty())
            return contains(keyOf(Mobiles, {mobiles}));
    }
    return contains(keyOf(Full, {title, address, mobiles, landline}));
}

void DedupIndex::add(const QString& title, const QString& address, const QString& mobiles,
                     const QString& landline) {
    if (insert(keyOf(Full, {title, address, mobiles, landline})))
        ++records_;
    if (!mobiles.isEmpty() && !landline.isEmpty())
        insert(keyOf(PhonePair, {mobiles, landline}));
    if (!mobiles.isEmpty())
        insert(keyOf(Mobiles, {mobiles}));
    if (!landline.isEmpty())
        insert(keyOf(Landline, {landline}));
}

void DedupIndex::clear() {
    slots_ = {};
    used_ = 0;
    records_ = 0;
}

} // namespace vantorel
