// The memory of de-duplication: the comparison keys of every record accepted
// since the last clear, so that a new record is tested in constant time
// however many records came before (the grid is only a window onto the last
// few thousand of them).
//
// A record's keys are its trimmed title, trimmed address, mobile numbers and
// landline text, exactly as written to the grid. Two modes compare them:
//  - title-address-phone mode: all four equal;
//  - phone mode: mobiles and landline equal when both are present; only the
//    landline when there are no mobiles; only the mobiles when there is no
//    landline; all four when the record has no phone at all.
// Every accepted record is added under every key, so switching modes mid-run
// compares against all records, as a scan of the rows would.
//
// Compact: a key is kept as a 96-bit hash (a 64-bit and an independent
// 32-bit hash of the key's fields, each field prefixed with its length so
// that no two different field lists read alike), in one open-addressing
// table, 12 bytes a slot and at most four keys a record: 40 to 90 bytes a
// record, depending on how full the table is, instead of the several hundred
// the full strings took. Two different keys are taken for equal only when
// both hashes collide: with n keys the chance of any such pair is about
// n² / 2^97, below 10^-15 for ten million records.
//
// Main thread only; not thread-safe (an index may be built on one thread and
// handed to another).
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace vantorel {

class DedupIndex {
public:
    enum class Mode { TitleAddressPhone, Phone };

    // Whether a record with these keys duplicates one already added.
    bool isDuplicate(Mode mode, const QString& title, const QString& address, const QString& mobiles,
                     const QString& landline) const;
    // Remembers an accepted record.
    void add(const QString& title, const QString& address, const QString& mobiles, const QString& landline);
    // Forgets every record.
    void clear();
    // Records remembered (distinct title-address-phone keys).
    qsizetype size() const { return records_; }
    // Bytes the table holds (for the benchmarks).
    std::size_t memoryBytes() const { return slots_.capacity() * sizeof(Key); }

private:
#pragma pack(push, 4)
    struct Key {
        std::uint64_t a = 0; // a == 0 && b == 0: empty slot
        std::uint32_t b = 0;
        bool operator==(const Key&) const = default;
    };
#pragma pack(pop)
    static_assert(sizeof(Key) == 12);
    enum Kind : char16_t { Full = 1, PhonePair, Mobiles, Landline };
    static Key keyOf(Kind kind, std::initializer_list<QStringView> fields);
    bool contains(const Key& key) const;
    // Adds the key; false when it was there already.
    bool insert(const Key& key);
    void grow();

    std::vector<Key> slots_; // size a power of two, or empty
    std::size_t used_ = 0;
    qsizetype records_ = 0;
};

} // namespace vantorel
