// The endpoints file: a file that redirects nothing is refused, not taken as
// "use the real services".
#include "support/Endpoints.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel;

// Files that are empty, hold only blank lines (CRLF included), hold only ; or # comments, or hold
// only an empty section are all refused, with an error naming the path. One key sets that service
// and leaves the others at their defaults.
TEST(Endpoints, AFileThatSetsNoUrlIsRefusedNamingTheFile) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray text;
        bool accepted;
    } cases[] = {
        {"empty", "", false},
        {"blank lines", "\n\r\n  \n", false},
        {"comments only", "; nothing\n# here\n", false},
        {"section without keys", "[endpoints]\n", false},
        {"one service", "[endpoints]\nsogou=http://127.0.0.1:18004\n", true},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".ini");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        // A fresh Endpoints for each case keeps a value loaded by one case from showing up in the
        // next.
        Endpoints table;
        QString error;
        EXPECT_EQ(Endpoints::load(path, &table, &error), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(table.sogou, "http://127.0.0.1:18004");
            EXPECT_EQ(table.baidu, Endpoints().baidu) << "the others keep their defaults";
        } else {
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_TRUE(error.contains("sets no service's URL")) << error.toStdString();
        }
    }
}
