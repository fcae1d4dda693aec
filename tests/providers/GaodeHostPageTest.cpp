// The Gaode host page filled with the key and security code from the
// settings: the installed page's own lines are replaced, texts cannot break
// out of their string literals, and a page without the key line is refused.
#include "providers/GaodeHostPage.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {
// Reads the installed host page from the source assets; a failed open is recorded by EXPECT
// instead of aborting, so the caller's ASSERT on the key line is what stops the test when the page
// is missing.
QByteArray installedPage() {
    QFile file(vantorel::test::sourceDir() + "/assets/cef_300_percent.pak");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}
} // namespace

// The filled page must carry both values as double-quoted literals on the page's own lines.
// Reverting just those two lines to empty single-quoted literals must give back the original
// bytes, so any other change to the page shows up as a mismatch. This also requires the installed
// page to hold an empty security-code line.
TEST(GaodeHostPage, TheInstalledPageGetsTheKeyAndCodeInItsOwnLines) {
    const QByteArray page = installedPage();
    ASSERT_TRUE(page.contains("var AMAP_KEY = '';"));
    QString error;
    const std::optional<QByteArray> filled = fillGaodeHostPage(page, "abc123", "sec456", &error);
    ASSERT_TRUE(filled) << error.toStdString();
    EXPECT_TRUE(filled->contains("var AMAP_KEY = \"abc123\";")) << filled->constData();
    EXPECT_TRUE(filled->contains("var AMAP_SECURITY_CODE = \"sec456\";"));
    EXPECT_FALSE(filled->contains("var AMAP_KEY = '';"));
    // Nothing else of the page changes.
    QByteArray back = *filled;
    back.replace("var AMAP_KEY = \"abc123\";", "var AMAP_KEY = '';");
    back.replace("var AMAP_SECURITY_CODE = \"sec456\";", "var AMAP_SECURITY_CODE = '';");
    EXPECT_EQ(back, page);
}

// The same hostile key goes into every page shape. It holds both quote kinds and a closing script
// tag, and the code holds a backslash. The "code first" page writes its line without spaces, so a
// count of one "AMAP_SECURITY_CODE =" shows that line was rewritten. The "no code line" page shows
// that a missing code line gets added.
TEST(GaodeHostPage, KeysAlreadyInThePageAreReplacedAndHostileTextsStayInsideTheirLiterals) {
    struct Case {
        const char* name;
        QByteArray page;
    } cases[] = {
        {"held a key", "<script>\nvar AMAP_KEY = 'old';\nvar AMAP_SECURITY_CODE = \"oldcode\";\n</script>"},
        {"code first", "<script>var AMAP_SECURITY_CODE='x'; var AMAP_KEY = \"y\";</script>"},
        {"no code line", "<script>var AMAP_KEY = '';</script>"},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<QByteArray> filled =
            fillGaodeHostPage(c.page, "k'\"</script><b>", "c\\n", &error);
        ASSERT_TRUE(filled) << c.name;
        const QString text = QString::fromUtf8(*filled);
        EXPECT_EQ(text.count("AMAP_KEY ="), 1) << c.name;
        EXPECT_EQ(text.count("AMAP_SECURITY_CODE ="), 1) << c.name << text.toStdString();
        EXPECT_FALSE(text.contains("old")) << c.name;
        // The one remaining closing tag is the page's own, so the key's tag must have been written
        // in a form that cannot end the script.
        EXPECT_EQ(text.count("</script>"), 1) << c.name << ": the key cannot end the script";
        // The C++ literal holds c, two backslashes and n: the code's single backslash is doubled
        // in the written literal, so the page reads a backslash and n rather than a newline.
        EXPECT_TRUE(text.contains("var AMAP_SECURITY_CODE = \"c\\\\n\";")) << text.toStdString();
    }
}

// A page without the key assignment yields no value, and the error text names AMAP_KEY so the
// cause can be seen.
TEST(GaodeHostPage, APageWithoutTheKeyLineIsRefused) {
    QString error;
    EXPECT_FALSE(fillGaodeHostPage("<html><script src=\"x\"></script></html>", "k", "c", &error));
    EXPECT_TRUE(error.contains("AMAP_KEY")) << error.toStdString();
}
