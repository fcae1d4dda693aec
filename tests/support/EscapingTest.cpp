#include "support/Escaping.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantorel;

TEST(JsStringLiteral, EscapesEverythingThatCouldEndTheLiteralOrTheScript) {
    EXPECT_EQ(jsStringLiteral("杭州"), "\"杭州\"");
    EXPECT_EQ(jsStringLiteral("a\"b'c\\d"), "\"a\\\"b\\'c\\\\d\"");
    EXPECT_EQ(jsStringLiteral("x\ny\r"), "\"x\\ny\\r\"");
    EXPECT_EQ(jsStringLiteral("</script>"), "\"\\x3C/script>\"");
    EXPECT_EQ(jsStringLiteral(QString(QChar(0x2028))), "\"\\u2028\"");
}

TEST(EncodeUrl, EscapesOnlyTheUnsafeCharactersOfPathAndQuery) {
    EXPECT_EQ(encodeUrl("http://h:1/ws?keyword=餐饮 &boundary=region(杭州,0)&key=K"),
              "http://h:1/ws?keyword=%E9%A4%90%E9%A5%AE%20&boundary=region(%E6%9D%AD%E5%B7%9E,0)&key=K");
    EXPECT_EQ(encodeUrl("http://h/q?postStr={\"a\":\"b c\"}&x=1+2*3"),
              "http://h/q?postStr=%7B%22a%22:%22b%20c%22%7D&x=1+2%2A3");
    EXPECT_EQ(encodeUrl("http://h/a<b>#%|\\^[]`"), "http://h/a%3Cb%3E%23%25%7C%5C%5E%5B%5D%60");
}
