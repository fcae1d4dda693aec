// The Tencent keys as users give them: one per line with comments, or
// separated by commas; checked for the service's form; named by their last
// four characters only.
#include "support/TencentKeys.h"

#include <gtest/gtest.h>

using namespace vantorel;

namespace {
const QString kA = "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-A0001";
const QString kB = "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-B0002";
} // namespace

TEST(TencentKeys, TheServicesFormIsSixGroupsOfFive) {
    struct Case {
        QString key;
        bool ok;
    } cases[] = {
        {kA, true},
        {"7KQ2M-XW3PA-9DJ4L-TB8CE-R5UNZ-HG6YF", true},
        {"7kq2m-XW3PA-9DJ4L-TB8CE-R5UNZ-HG6YF", false}, // lower case
        {"7KQ2M-XW3PA-9DJ4L-TB8CE-R5UNZ-HG6Y", false},  // 34 characters
        {"7KQ2MXW3PA-9DJ4L-TB8CE-R5UNZ-HG6YF1", false}, // a hyphen missing
        {"7KQ2M-XW3PA-9DJ4L-TB8CE-R5UNZ-HG6YF-", false},
        {"7KQ2M-XW3PA-9DJ4L-TB8CE-R5UNZ-HG6Y文", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWellFormedTencentKey(c.key), c.ok) << c.key.toStdString();
}

TEST(TencentKeys, LinesSkipBlanksCommentsAndRepeatsAndNameBadKeysByTheirTail) {
    const TencentKeyList list =
        parseTencentKeyLines("# keys of the team\r\n  " + kA + "  \n\n" + kB + "\n" + kA +
                             "\n   # old\nshort\n" + "AAAAA-BBBBB-cccccc-DDDDD-EEEEE-WXYZ\n");
    EXPECT_EQ(list.keys, (QStringList{kA, kB, "short", "AAAAA-BBBBB-cccccc-DDDDD-EEEEE-WXYZ"}));
    // The short key is left to the short-key message; the malformed one is
    // named by its line and last four characters, never whole.
    ASSERT_EQ(list.problems.size(), 1);
    EXPECT_TRUE(list.problems[0].contains("第8行")) << list.problems[0].toStdString();
    EXPECT_TRUE(list.problems[0].contains("尾号WXYZ"));
    EXPECT_FALSE(list.problems[0].contains("cccccc"));
}

TEST(TencentKeys, CommasSeparateKeysInTheEnvironmentVariable) {
    EXPECT_EQ(parseTencentKeyCommas(kA + " , " + kB + ",,").keys, (QStringList{kA, kB}));
    EXPECT_TRUE(parseTencentKeyCommas("").keys.isEmpty());
    const TencentKeyList bad = parseTencentKeyCommas(kA + ",NOT-A-KEY-AT-ALL");
    ASSERT_EQ(bad.problems.size(), 1);
    EXPECT_TRUE(bad.problems[0].contains("第2个"));
    EXPECT_EQ(keyLabel(kA), "尾号0001");
}
