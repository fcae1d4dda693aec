/*
 * Converts text to and from GBK. Bytes that cannot be decoded become U+FFFD, and characters GBK
 * lacks become '?'. The emoji is two UTF-16 units and turns into two '?'.
 */
#include "support/GbkCodec.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantorel;

TEST(GbkCodec, RoundTripsChineseAndAscii) {
    const QString text = QStringLiteral("330100 杭州市\r\n110101 东城区");
    const QByteArray gbk = toGbk(text);
    // 杭 is 0xBA 0xBC in GBK.
    EXPECT_TRUE(gbk.contains(QByteArray("\xBA\xBC")));
    EXPECT_EQ(fromGbk(gbk), text);
}

TEST(GbkCodec, DamagedBytesBecomeReplacementCharacters) {
    const QByteArray bytes = QByteArray("ok") + char(0xFF) + QByteArray("\xBA\xBC");
    EXPECT_EQ(fromGbk(bytes), QStringLiteral("ok\uFFFD杭"));
    EXPECT_EQ(toGbk(QString::fromUtf8("😀a")), QByteArray("??a"));
}
