/*
 * Checks three escaping helpers. jsStringLiteral quotes text for a script, escaping quotes,
 * backslashes, line breaks, '<' and U+2028. encodeUrl percent-encodes the unsafe characters of a
 * whole URL but keeps separators and escapes already made. encodeQueryValue encodes every byte
 * outside the unreserved set, so one value cannot add parameters.
 */
#include "support/Escaping.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantorel;

TEST(JsStringLiteral, EscapesEverythingThatCouldEndTheLiteralOrTheScript) {
    EXPECT_EQ(jsStringLiteral("杭州"), "\"杭州\"");
    EXPECT_EQ(jsStringLiteral("a\"b'c\\d"), "\"a\\\"b\\'c\\\\d\"");
    EXPECT_EQ(jsStringLiteral("x\ny\r"), "\"x\\ny\\r\"");
    // Turning '<' into \x3C stops the text from closing an enclosing script tag. U+2028 ends a
    // line in JavaScript, so it is escaped too.
    EXPECT_EQ(jsStringLiteral("</script>"), "\"\\x3C/script>\"");
    EXPECT_EQ(jsStringLiteral(QString(QChar(0x2028))), "\"\\u2028\"");
}

TEST(EncodeUrl, EscapesOnlyTheUnsafeCharactersOfPathAndQuery) {
    // Characters are encoded as their UTF-8 bytes and a space as %20, while : / ? & = ( ) , stay
    // as they are.
    EXPECT_EQ(encodeUrl("http://h:1/ws?keyword=餐饮 &boundary=region(杭州,0)&key=K"),
              "http://h:1/ws?keyword=%E9%A4%90%E9%A5%AE%20&boundary=region(%E6%9D%AD%E5%B7%9E,0)&key=K");
    // '+' is kept but '*' is encoded, as are braces, double quotes and spaces.
    EXPECT_EQ(encodeUrl("http://h/q?postStr={\"a\":\"b c\"}&x=1+2*3"),
              "http://h/q?postStr=%7B%22a%22:%22b%20c%22%7D&x=1+2%2A3");
    EXPECT_EQ(encodeUrl("http://h/a<b>#%|\\^[]`"), "http://h/a%3Cb%3E%23%25%7C%5C%5E%5B%5D%60");
}

TEST(EncodeQueryValue, EveryByteButTheUnreservedIsEscapedSoAValueStaysOneValue) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"H&M", "H%26M"},
        {"k=v&key=X", "k%3Dv%26key%3DX"},
        {"C++", "C%2B%2B"},
        {"a b", "a%20b"},
        {"100%", "100%25"},
        {"%26", "%2526"},
        {"a#b?c/d", "a%23b%3Fc%2Fd"},
        {"餐饮", "%E9%A4%90%E9%A5%AE"},
        {"Az09-._~", "Az09-._~"},
        {"{\"k\":\"v\"}", "%7B%22k%22%3A%22v%22%7D"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeQueryValue(QString::fromUtf8(c.text)), c.encoded) << c.text;
}

// encodeUrl keeps a '%' only when two hex digits follow it. 5%& , %zz and a trailing %4 each get
// %25.
TEST(EncodeUrl, KeepsEscapesAlreadyMadeSoAnEncodedUrlPassesUnchanged) {
    const QString encoded = "http://h/q?postStr=" + encodeQueryValue("{\"keyWord\":\"H&M 100% C++\"}") + "&type=query";
    EXPECT_EQ(encodeUrl(encoded), encoded);
    // A '%' that starts no escape is still escaped.
    EXPECT_EQ(encodeUrl("http://h/a?b=5%&c=%zz&d=%4"), "http://h/a?b=5%25&c=%25zz&d=%254");
}
