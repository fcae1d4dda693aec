#include "support/Text.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantorel;

// The count rule is that n delimiters give n+1 items. An empty text therefore gives one empty
// item, a trailing delimiter gives a trailing empty item, and "杭州市@@@@@@餐饮" has two delimiters and
// so three items, the middle one empty.
TEST(SplitByDelimiter, KeepsEmptyItemsAndAlwaysHasOneMoreItemThanDelimiters) {
    struct Case {
        QString text, delimiter;
        QStringList expected;
    } cases[] = {
        {"杭州市@@@@@@餐饮", "@@@", {"杭州市", "", "餐饮"}},
        {"杭州市@@@上城区@@@餐饮", "@@@", {"杭州市", "上城区", "餐饮"}},
        {"no delimiter", ",", {"no delimiter"}},
        {"", ",", {""}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        // Overlapping delimiters are taken from the left.
        {"a@@@@b", "@@@", {"a", "@b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitByDelimiter(c.text, c.delimiter), c.expected) << c.text.toStdString();
}

// Only a delimiter that is the very last character is removed, and only one of them: "1;;" keeps
// one semicolon, and text with leading white space keeps its semicolon.
TEST(TrimTrailingDelimiter, RemovesOneDelimiterOnlyFromUntrimmedText) {
    EXPECT_EQ(trimTrailingDelimiter("0571-88888888;", ';'), "0571-88888888");
    EXPECT_EQ(trimTrailingDelimiter(" 0571-88888888;", ';'), "0571-88888888;");
    EXPECT_EQ(trimTrailingDelimiter("1;;", ';'), "1;");
    EXPECT_EQ(trimTrailingDelimiter("", ';'), "");
    EXPECT_EQ(trimTrailingDelimiter("a,b", ';'), "a,b");
}

// ASCII spaces and control characters are trimmed, but U+3000 ideographic space counts as content.
TEST(TrimWhite, RemovesControlCharactersAndSpacesButNotIdeographicSpace) {
    EXPECT_EQ(trimWhite(QStringLiteral("\t 杭州 \r\n")), "杭州");
    EXPECT_EQ(trimWhite(QStringLiteral("\u3000杭州")), QStringLiteral("\u3000杭州"));
}

// The accepted range is U+4E00 to U+9FA5 inclusive, so U+4DFF, U+9FA6 and U+9FFF, just outside it,
// do not count.
TEST(ContainsChinese, BoundariesOfTheIdeographRange) {
    EXPECT_FALSE(containsChinese("abc 123"));
    EXPECT_FALSE(containsChinese(""));
    EXPECT_TRUE(containsChinese(QString(QChar(0x4E00))));
    EXPECT_TRUE(containsChinese(QString("ab") + QChar(0x9FA5)));
    EXPECT_FALSE(containsChinese(QString(QChar(0x9FA6)) + QChar(0x9FFF)));
    EXPECT_FALSE(containsChinese(QString(QChar(0x4DFF))));
    // Nothing after the first NUL counts.
    EXPECT_FALSE(containsChinese(QString("a") + QChar(0) + QChar(0x4E2D)));
}

// The decoded text is appended to what the output string already holds, and a surrogate pair
// written as two escapes becomes one character.
TEST(UnescapeUnicode, DecodesEscapesAndAppends) {
    QString out = "x";
    unescapeUnicode("\\u4e2d\\u56FDA", out);
    EXPECT_EQ(out, QStringLiteral("x中国A"));

    QString pair;
    unescapeUnicode("\\ud83d\\ude00!", pair);
    EXPECT_EQ(pair, QString::fromUtf8("😀!"));

    // A decoded backslash does not start a new escape.
    QString backslash;
    unescapeUnicode("\\u005cu0041", backslash);
    EXPECT_EQ(backslash, "\\u0041");

    // Fewer than four digits at the very end are still read.
    QString shortTail;
    unescapeUnicode("a\\u41", shortTail);
    EXPECT_EQ(shortTail, "aA");
}

// ConversionError is thrown only after the text before the bad escape has been appended, so a
// caller that catches it still holds partial output.
TEST(UnescapeUnicode, MalformedEscapeFailsKeepingWhatWasAppended) {
    QString out;
    EXPECT_THROW(unescapeUnicode("ok\\u4e2d then \\uzzzz", out), ConversionError);
    EXPECT_EQ(out, QStringLiteral("ok中 then "));
    QString atEnd;
    EXPECT_THROW(unescapeUnicode("tail\\u", atEnd), ConversionError);
}

TEST(StripSingleQuotes, RemovesEveryQuote) {
    EXPECT_EQ(stripSingleQuotes("O'Brien's"), "OBriens");
    EXPECT_EQ(stripSingleQuotes(""), "");
}
