// The memory of de-duplication: the comparison keys of every record accepted
// since the last clear, in hash sets, so that a new record is tested in
// constant time however many records came before (the grid is only a window
// onto the last few thousand of them).
//
// A record's keys are its trimmed title, trimmed address, mobile numbers and
// landline text, exactly as written to the grid. Two modes compare them:
//  - title-address-phone mode: all four equal;
//  - phone mode: mobiles and landline equal when both are present; only the
//    landline when there are no mobiles; only the mobiles when there is no
//    landline; all four when the record has no phone at all.
// Every accepted record is added to every set, so switching modes mid-run
// compares against all records, as a scan of the rows would.
//
// Main thread only; not thread-safe.
#pragma once

#include <QSet>
#include <QString>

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
    qsizetype size() const { return full_.size(); }

private:
    struct FullKey {
        QString title, address, mobiles, landline;
        bool operator==(const FullKey&) const = default;
    };
    struct PhoneKey {
        QString mobiles, landline;
        bool operator==(const PhoneKey&) const = default;
    };
    friend size_t qHash(const FullKey& key, size_t seed);
    friend size_t qHash(const PhoneKey& key, size_t seed);

    QSet<FullKey> full_;
    QSet<PhoneKey> phonePairs_; // records with both mobiles and landline
    QSet<QString> mobiles_;     // column 3 of every record with mobiles
    QSet<QString> landlines_;   // column 4 of every record with a landline
};

} // namespace vantorel
