// Record intake without persistence: phone clean-up, filters with their
// status texts, both de-duplication modes, the grid's placement and bound.
#include "results/RecordIntake.h"
#include "results/ResultModel.h"
#include "tests/common/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// Intake reads its three options through these overrides, so a test changes an option by setting a
// field. Because the value is read again for each record (ModeIsReadForEachRecord shows this), a
// field changed between two add() calls affects only the records after the change.
struct Inputs : IntakeInputs {
    // All three fields start false. A record added without setup therefore meets no landline
    // filter and no contact requirement, and is de-duplicated in full mode: title, address and
    // phone.
    bool noLandlineBox = false;
    bool requireContactBox = false;
    bool phoneMode = false;
    bool noLandline() const override { return noLandlineBox; }
    bool requireContact() const override { return requireContactBox; }
    bool phoneDedup() const override { return phoneMode; }
};

// One record as add() passes it. X and Y default to empty, so a three-value brace list such as
// {"甲", "1", "路"} leaves the record without coordinates.
struct Rec {
    QString title, phone, address, X = {}, Y = {};
};

// Each test gets a fresh grid model and an intake with no store. Intake results stay in memory
// only. The statuses and counts lists hold every text the intake emits, in order.
class IntakeFixture : public ::testing::Test {
protected:
    // model and inputs are declared before intake, so both exist by the time intake's initializer
    // binds to them. If this order changed, intake would be built over members that are not
    // constructed yet.
    ResultModel model;
    Inputs inputs;
    // The null store means nothing is written anywhere. Only the grid, the counters and the
    // de-duplication memory change.
    RecordIntake intake{model, inputs, nullptr};
    // Every statusText emission in the order it came. Tests compare the whole list, so an extra or
    // missing rejection text fails the test, not just a wrong one.
    QStringList statuses;
    // One entry per countTextChanged emission. A rejected record adds nothing here. Each accepted
    // record, and clearResults, adds the new label.
    QStringList counts;

    // The spies are connected before setRun and before any record, so no emission that a test
    // checks can be missed. The run uses provider 3, the source name "百度" and empty title and
    // address exclusion lists.
    void SetUp() override {
        QObject::connect(&intake, &RecordIntake::statusText, [this](const QString& t) { statuses << t; });
        QObject::connect(&intake, &RecordIntake::countTextChanged, [this](const QString& t) { counts << t; });
        intake.setRun({3, false, "百度", {}, {}});
    }
    // City, keyword and URL are the same for every record. The keyword keeps its trailing space,
    // and IsCleanedFilteredAndPlaced expects "餐饮 " unchanged in the keyword column, so intake must
    // not trim it.
    void add(const Rec& r) {
        intake.addRowToTable(r.title, r.phone, r.address, "杭州市", "餐饮 ", r.X, r.Y, "http://x/1");
    }
    // Row defaults to 1 because row 0 holds no record. One accepted record gives gridRowCount 2
    // and sits in row 1.
    QString cell(int column, int row = 1) const { return model.cell(column, row); }
};

// One record through intake: what reaches the grid, or which status text
// (if any) announces its rejection.
struct SingleCase {
    // Used as the test's name suffix once its spaces are removed by the name generator below.
    const char* name;
    // Copied into the fixture's option fields before the record is added.
    bool noLandline, requireContact;
    // Also decides setRun's second field, which is true only for provider 2. Provider 2 is the
    // only case where title and address decorations are stripped.
    int provider;
    // Exclusion word lists handed to setRun. Matching is case-sensitive: "kfc" does not exclude
    // "KFC".
    QStringList titleWords, addressWords;
    // The raw record as scraped, surrounding whitespace included.
    Rec rec;
    // When false, only the counters, the empty row 1 and the absence of count texts are checked.
    // The expected cell values are then left empty.
    bool accepted;
    // status is the exact single status text expected, with kNone meaning none at all. Rejection
    // texts show the title as received, untrimmed. For example, title " 店" with an empty phone
    // gives "过滤座机数据： 店 ": the title, one space, then the record's landlines.
    QString title, mobiles, landline, address, status;
};

// Joins the shared fixture with one SingleCase per instantiation. Every case starts from a fresh
// model and intake.
class SingleRecord : public IntakeFixture, public ::testing::WithParamInterface<SingleCase> {};

// Sets the options, then calls setRun again. This replaces the run from SetUp, so the provider and
// exclusion lists of the case apply to its one record.
TEST_P(SingleRecord, IsCleanedFilteredAndPlaced) {
    const SingleCase& c = GetParam();
    inputs.noLandlineBox = c.noLandline;
    inputs.requireContactBox = c.requireContact;
    intake.setRun({c.provider, c.provider == 2, "百度", c.titleWords, c.addressWords});
    add(c.rec);
    // kNone is a null QString, while "" is empty but not null. isNull tells "no status expected"
    // apart from "one empty status expected".
    EXPECT_EQ(statuses, c.status.isNull() ? QStringList() : QStringList{c.status});
    if (c.accepted) {
        // An accepted record raises the count to 1 and the label to "1". It adds exactly one grid
        // row after row 0, giving 2 rows.
        EXPECT_EQ(intake.resultCount(), 1);
        EXPECT_EQ(intake.resultNumText(), "1");
        EXPECT_EQ(model.gridRowCount(), 2);
        EXPECT_EQ(cell(ResultModel::NumberColumn), "1");
        EXPECT_EQ(cell(ResultModel::TitleColumn), c.title);
        EXPECT_EQ(cell(ResultModel::MobileColumn), c.mobiles);
        EXPECT_EQ(cell(ResultModel::LandlineColumn), c.landline);
        EXPECT_EQ(cell(ResultModel::AddressColumn), c.address);
        EXPECT_EQ(cell(ResultModel::CityColumn), "杭州市");
        EXPECT_EQ(cell(ResultModel::KeywordColumn), "餐饮 ");
        EXPECT_EQ(cell(ResultModel::DataSourceColumn), "百度");
        EXPECT_EQ(cell(ResultModel::UrlColumn), "http://x/1");
    } else {
        // A rejected record leaves count and label at zero and row 1's title empty. It also emits
        // no count text: the label signal fires only when the number changes.
        EXPECT_EQ(intake.resultCount(), 0);
        EXPECT_EQ(intake.resultNumText(), "0");
        EXPECT_EQ(cell(ResultModel::TitleColumn), "");
        EXPECT_TRUE(counts.isEmpty());
    }
}

// A default-constructed QString, so isNull() is true. An expected "" stays distinguishable from
// this.
const QString kNone; // null: no status text expected

// Worked examples of the phone split. "13812345678,0571-88886666" puts the mobile in one column
// and the landline in the other. ";" and "/" become spaces between mobiles, and a repeated mobile
// is kept twice. "+8613812345678" and "013812345678" give up the 11-digit mobile and leave "+86"
// or "0" as landline text. Full-width digits never count as a mobile. "电话:" labels are removed. A
// bare "电话：" is accepted when contact is required, but refused when landlines are filtered. "暂无"
// and "(总机)" drop the record with no status.
INSTANTIATE_TEST_SUITE_P(Cases, SingleRecord,
                         ::testing::Values(SingleCase{"MobileCommaLandline",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "13812345678,0571-88886666", "路"},
                                                      true,
                                                      "店",
                                                      "13812345678",
                                                      "0571-88886666",
                                                      "路",
                                                      kNone},
                                           SingleCase{"TwoMobilesBySemicolon",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "13812345678;13987654321", "路"},
                                                      true,
                                                      "店",
                                                      "13812345678 13987654321",
                                                      "",
                                                      "路",
                                                      kNone},
                                           SingleCase{"SameMobileTwiceListedTwice",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "13812345678/13812345678", "路"},
                                                      true,
                                                      "店",
                                                      "13812345678 13812345678",
                                                      "",
                                                      "路",
                                                      kNone},
                                           SingleCase{"CountryPrefixStaysInLandline",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "+8613812345678", "路"},
                                                      true,
                                                      "店",
                                                      "13812345678",
                                                      "+86",
                                                      "路",
                                                      kNone},
                                           SingleCase{"MobileInsideLongerDigitRun",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "013812345678", "路"},
                                                      true,
                                                      "店",
                                                      "13812345678",
                                                      "0",
                                                      "路",
                                                      kNone},
                                           SingleCase{"SeparatorsAndExtension",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "0571-1234(8001)，0571-5678|0571-9", "路"},
                                                      true,
                                                      "店",
                                                      "",
                                                      "0571-1234 (8001) 0571-5678 0571-9",
                                                      "路",
                                                      kNone},
                                           SingleCase{"PhoneLabelsRemoved",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "电话:0571-1234 电话：13812345678", "路"},
                                                      true,
                                                      "店",
                                                      "13812345678",
                                                      "0571-1234",
                                                      "路",
                                                      kNone},
                                           SingleCase{"FullWidthDigitsAreNotMobiles",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "１３８１２３４５６７８", "路"},
                                                      true,
                                                      "店",
                                                      "",
                                                      "１３８１２３４５６７８",
                                                      "路",
                                                      kNone},
                                           SingleCase{"ChineseNoteDropsSilently",
                                                      true,
                                                      true,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "13812345678(总机)", "路"},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      kNone},
                                           SingleCase{"NoNumberWordDropsSilently",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "暂无", "路"},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      kNone},
                                           SingleCase{"OnlyPhoneLabelIsAccepted",
                                                      false,
                                                      true,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "电话：", "路"},
                                                      true,
                                                      "店",
                                                      "",
                                                      "",
                                                      "路",
                                                      kNone},
                                           SingleCase{"OnlyPhoneLabelRefusedAsLandline",
                                                      true,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {" 店", "电话：", "路"},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "过滤座机数据： 店 "},
                                           SingleCase{"NoLandlineKeepsOnlyMobiles",
                                                      true,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店", "0571-1234,13812345678", "路"},
                                                      true,
                                                      "店",
                                                      "13812345678",
                                                      "",
                                                      "路",
                                                      kNone},
                                           SingleCase{"NoLandlineRefusesLandlineOnly",
                                                      true,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"店 ", "0571-1234;0571-5678", "路"},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "过滤座机数据：店  0571-1234 0571-5678"},
                                           SingleCase{"NoContactShowsTitleAsReceived",
                                                      false,
                                                      true,
                                                      3,
                                                      {},
                                                      {},
                                                      {" 店 ", " \t", "路"},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "过滤没有联系方式数据： 店 "},
                                           SingleCase{"NoContactWithBlankTitleIsSilent",
                                                      true,
                                                      true,
                                                      3,
                                                      {},
                                                      {},
                                                      {"  ", "", "路"},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      kNone},
                                           SingleCase{"BlankTitleIsSilent",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {" \t ", "13812345678", "路"},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      kNone},
                                           SingleCase{"TitleExclusion",
                                                      false,
                                                      false,
                                                      3,
                                                      {"", "分店", "店"},
                                                      {},
                                                      {" 老王分店 ", "1", "路"},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "标题排除：老王分店"},
                                           SingleCase{"AddressExclusion",
                                                      false,
                                                      false,
                                                      3,
                                                      {"x"},
                                                      {"", "大厦"},
                                                      {" 店 ", "1", " 国贸大厦 "},
                                                      false,
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "地址排除：国贸大厦  店"},
                                           SingleCase{"ExclusionIsCaseSensitive",
                                                      false,
                                                      false,
                                                      3,
                                                      {"kfc"},
                                                      {},
                                                      {"KFC", "1", "路"},
                                                      true,
                                                      "KFC",
                                                      "",
                                                      "1",
                                                      "路",
                                                      kNone},
                                           SingleCase{"Provider360Decorations",
                                                      false,
                                                      false,
                                                      2,
                                                      {},
                                                      {},
                                                      {"老王- 详情>>详情", "1", "地址：西湖路"},
                                                      true,
                                                      "老王",
                                                      "",
                                                      "1",
                                                      "西湖路",
                                                      kNone},
                                           SingleCase{"Other providers keep decorations",
                                                      false,
                                                      false,
                                                      3,
                                                      {},
                                                      {},
                                                      {"老王详情", "1", "地址：西湖路"},
                                                      true,
                                                      "老王详情",
                                                      "",
                                                      "1",
                                                      "地址：西湖路",
                                                      kNone}),
                         [](const ::testing::TestParamInfo<SingleCase>& info) {
                             // gtest parameter names may hold only letters, digits and
                             // underscores. Removing the spaces turns "Other providers keep
                             // decorations" into "Otherproviderskeepdecorations", so the case
                             // names can be written as phrases.
                             QString name = QString::fromUtf8(info.param.name);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

// Two records in a row: is the second a duplicate of the first?
struct DedupCase {
    // name becomes the test's name suffix directly, so it must already be a valid gtest name
    // without spaces.
    const char* name;
    // Copied into the fixture before either record is added, so both records meet the same mode.
    bool phoneMode;
    Rec first, second;
    // When true, the second record must be refused with a "去重：" status. When false, it must be
    // accepted silently.
    bool duplicate;
};

// Each case starts from an empty intake, so the only earlier record is the case's first.
class Dedup : public IntakeFixture, public ::testing::WithParamInterface<DedupCase> {};

// Both records use the fixture's default run and a null store. Any rejection of the second comes
// from de-duplication alone, since no filter is switched on.
TEST_P(Dedup, SecondRecordAgainstTheFirst) {
    const DedupCase& c = GetParam();
    inputs.phoneMode = c.phoneMode;
    add(c.first);
    add(c.second);
    if (c.duplicate) {
        // The status names the second record's title trimmed. For " \t甲店  " the expected text is
        // "去重：甲店". The label stays "1" and the grid keeps only row 0 and row 1.
        EXPECT_EQ(statuses, QStringList{"去重：" + c.second.title.trimmed()});
        EXPECT_EQ(intake.resultNumText(), "1");
        EXPECT_EQ(model.gridRowCount(), 2);
    } else {
        // Joining the statuses with "|" prints any unexpected rejection text in the failure
        // message.
        EXPECT_TRUE(statuses.isEmpty()) << statuses.join("|").toStdString();
        // Both records were accepted: label "2", and rows 1 and 2 filled after row 0.
        EXPECT_EQ(intake.resultNumText(), "2");
        EXPECT_EQ(model.gridRowCount(), 3);
    }
}

// Phone mode: a shared mobile or a shared landline makes a duplicate. When both records carry both
// kinds and the landlines differ ("0571-1" against "0571-2"), the record is new. With no phone,
// trimmed title and address decide. Full mode: title, address and phone together form the key.
// Whitespace around the title is ignored, letter case is not, and a changed phone digit makes a
// new record.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dedup,
    ::testing::Values(
        DedupCase{"PhoneModeSameMobileOtherTitle",
                  true,
                  {"甲", "13812345678", "路1"},
                  {"乙", "13812345678", "路2"},
                  true},
        DedupCase{"PhoneModeSameLandlineOtherMobile",
                  true,
                  {"甲", "13812345678,0571-1", "a"},
                  {"乙", "0571-1", "b"},
                  true},
        DedupCase{"PhoneModeSameMobileOtherLandline",
                  true,
                  {"甲", "13812345678,0571-1", "a"},
                  {"乙", "13812345678", "b"},
                  true},
        DedupCase{"PhoneModeBothMustMatchWhenBothPresent",
                  true,
                  {"甲", "13812345678,0571-1", "a"},
                  {"甲", "13812345678,0571-2", "a"},
                  false},
        DedupCase{"PhoneModeNoPhoneComparesTitleAddress", true, {"甲", "", "路"}, {" 甲 ", "", "路 "}, true},
        DedupCase{"PhoneModeNoPhoneOtherAddress", true, {"甲", "", "路1"}, {"甲", "", "路2"}, false},
        DedupCase{
            "FullModeWhiteSpaceAroundTitle", false, {"甲店", "1", "路"}, {" \t甲店  ", "1", "路"}, true},
        DedupCase{"FullModeLetterCaseDiffers", false, {"KFC", "1", "路"}, {"kfc", "1", "路"}, false},
        DedupCase{"FullModeSamePhoneOtherTitle",
                  false,
                  {"甲", "13812345678", "路"},
                  {"乙", "13812345678", "路"},
                  false},
        DedupCase{
            "FullModeOtherPhone", false, {"甲", "13812345678", "路"}, {"甲", "13812345679", "路"}, false},
        // The keys are kept as hashes of the fields: the same characters
        // split differently between title and address are another record.
        DedupCase{"FullModeSameTextOtherSplit", false, {"甲乙", "1", "路"}, {"甲", "1", "乙路"}, false}),
    [](const ::testing::TestParamInfo<DedupCase>& info) { return std::string(info.param.name); });

// Coordinates are written as "X,Y", so "120.1" and "30.2" give "120.1,30.2". With Y empty the cell
// stays empty rather than holding half a pair. Each accepted record appends one count text.
TEST_F(IntakeFixture, FirstRecordFillsRowOneSecondAddsARowAndCoordinatesNeedBoth) {
    add({"甲", "1", "路", "120.1", "30.2"});
    EXPECT_EQ(model.gridRowCount(), 2);
    EXPECT_EQ(cell(ResultModel::CoordinatesColumn, 1), "120.1,30.2");
    add({"乙", "1", "路", "120.1", ""});
    EXPECT_EQ(model.gridRowCount(), 3);
    EXPECT_EQ(cell(ResultModel::NumberColumn, 2), "2");
    EXPECT_EQ(cell(ResultModel::CoordinatesColumn, 2), "");
    EXPECT_EQ(counts, (QStringList{"1", "2"}));
    EXPECT_TRUE(statuses.isEmpty());
}

// Past its bound the grid drops its oldest row for each new one; the numbers
// go on with the label (they are the records' places, as in an export).
TEST_F(IntakeFixture, TheFullGridKeepsTheMostRecentRowsAndNumbersRunOn) {
    // 5000 accepted records fill the grid to its bound: row 0 plus 5000 record rows.
    for (int i = 1; i <= 5000; ++i)
        add({QString("店%1").arg(i), "", "路"});
    EXPECT_EQ(model.gridRowCount(), 5001);
    EXPECT_EQ(cell(ResultModel::NumberColumn, 5000), "5000");
    // The 5001st record pushes out the oldest row. Row 1 now holds 店2, number "2", and row 5000
    // holds 店5001, number "5001".
    add({"店5001", "", "路"});
    EXPECT_EQ(model.gridRowCount(), 5001);
    // resultCount counts the rows the grid still shows, 5000. The label keeps counting every
    // accepted record, "5001". hiddenCount holds the difference, 1.
    EXPECT_EQ(intake.resultCount(), 5000);
    EXPECT_EQ(cell(ResultModel::NumberColumn, 1), "2");
    EXPECT_EQ(cell(ResultModel::TitleColumn, 1), "店2");
    EXPECT_EQ(cell(ResultModel::NumberColumn, 5000), "5001");
    EXPECT_EQ(cell(ResultModel::TitleColumn, 5000), "店5001");
    EXPECT_EQ(intake.resultNumText(), "5001");
    EXPECT_EQ(intake.hiddenCount(), 1);
    // Records that left the grid are still remembered.
    add({"店1", "", "路"});
    // 店1's row has left the grid, yet its key is still in the de-duplication memory, so adding it
    // again is refused as a duplicate.
    EXPECT_EQ(statuses, QStringList{"去重：店1"});
    // The bound alone, as task completion calls it, changes nothing here.
    intake.clearDataIftoomany();
    EXPECT_EQ(model.gridRowCount(), 5001);
    EXPECT_EQ(intake.resultNumText(), "5001");
}

// After clearResults the grid is back to 2 rows and the count and label read zero. A final "0"
// count text is emitted.
TEST_F(IntakeFixture, ClearResultsStartsNumbersLabelAndMemoryAfresh) {
    add({"甲", "1", "路"});
    add({"乙", "1", "路"});
    intake.clearResults();
    EXPECT_EQ(model.gridRowCount(), 2);
    EXPECT_EQ(intake.resultCount(), 0);
    EXPECT_EQ(intake.resultNumText(), "0");
    EXPECT_EQ(counts.last(), "0");
    // 乙 is accepted again with no status, which shows the de-duplication memory was cleared too.
    // Numbering restarts, with 乙 as number "1" in row 1.
    add({"乙", "1", "路"});
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(cell(ResultModel::NumberColumn, 1), "1");
    EXPECT_EQ(cell(ResultModel::TitleColumn, 1), "乙");
    EXPECT_EQ(intake.resultNumText(), "1");
}

// Mode is checked per record, not per run. 甲 and 乙 are both kept under full mode because their
// titles differ. After the switch, 丙 is refused on the shared mobile, so phone keys were stored
// even while full mode was active.
TEST_F(IntakeFixture, ModeIsReadForEachRecord) {
    add({"甲", "13812345678", "路"});
    add({"乙", "13812345678", "路"}); // title-address-phone: a new record
    inputs.phoneMode = true;
    add({"丙", "13812345678", "路"});
    EXPECT_EQ(statuses, QStringList{"去重：丙"});
    EXPECT_EQ(intake.resultNumText(), "2");
}

} // namespace

// The title holds kMaxFieldLength−1 characters of 店, then a two-unit emoji, then filler. A cut at
// exactly kMaxFieldLength would keep only the emoji's high surrogate. The cut instead drops the
// whole pair, leaving kMaxFieldLength−1 units.
TEST_F(IntakeFixture, OverlongFieldsAreCutToTheirBoundWithoutSplittingACharacter) {
    const QString hugeTitle = QString(RecordIntake::kMaxFieldLength - 1, QChar(u'店')) + QString::fromUtf8("😀") +
                              QString(100000, QChar(u'x'));
    // The address has no surrogate pairs, so it is cut at exactly kMaxFieldLength.
    const QString hugeAddress(200000, QChar(u'路'));
    add({hugeTitle, "13800001111", hugeAddress, "", ""});
    // A short second record must pass unchanged. Its count text shows a truncation does not stop
    // later records from being accepted.
    add({"短名", "13800002222", "路", "", ""});
    // Both records are accepted: cutting a field does not reject its record.
    ASSERT_EQ(counts, (QStringList{"1", "2"}));
    const QString title = cell(ResultModel::TitleColumn, 1);
    // The emoji's two halves would straddle the bound: both go.
    EXPECT_EQ(title.size(), RecordIntake::kMaxFieldLength - 1);
    // A high surrogate at the end would mean half an emoji was kept.
    EXPECT_FALSE(title.back().isHighSurrogate());
    EXPECT_EQ(cell(ResultModel::AddressColumn, 1).size(), RecordIntake::kMaxFieldLength);
    EXPECT_EQ(cell(ResultModel::TitleColumn, 2), "短名");
    // The title and the address were both cut, yet the count is 1. It counts truncated records,
    // not fields.
    EXPECT_EQ(intake.truncatedCount(), 1);
    // One status text for the whole truncated record, not one per cut field. Only its start is
    // compared.
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_TRUE(statuses[0].startsWith("字段超过1000字，已截断")) << statuses[0].toStdString();
}
