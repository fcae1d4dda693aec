// What record intake reads from the user for every record: the two filter
// check boxes and the de-duplication mode. Read afresh for each record, so a
// change takes effect at once.
#pragma once

namespace vantorel {

class IntakeInputs {
public:
    virtual ~IntakeInputs() = default;
    // "不要座机": refuse records without a mobile number; keep only mobiles.
    virtual bool noLandline() const = 0;
    // "不要没有联系方式的数据": refuse records with an empty phone text.
    virtual bool requireContact() const = 0;
    // "电话一样的去重" selected in the settings (quchongType=2); otherwise
    // title, address and phone must all match (quchongType=1).
    virtual bool phoneDedup() const = 0;
};

} // namespace vantorel
