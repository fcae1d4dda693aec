// The team options taken out of the collector's command line.
#include "app/TeamOptions.h"
#include "app/CollectorOptions.h"

#include <gtest/gtest.h>

namespace vantorel::test {
namespace {

// Runs each command line in the table through extractTeamOptions and checks whether it is
// accepted, what the error says, and what is left of the arguments.
TEST(TeamOptions, AreTakenOutAndCheckedBeforeAnythingConnects) {
    struct Case {
        const char* name;
        QStringList args;
        // On a refusal, this text must appear somewhere in the error message, so each case pins
        // down which option the message names.
        const char* error; // empty: accepted
    } cases[] = {
        {"plain run", {"x", "--provider", "tianditu"}, ""},
        {"team run", {"x", "--team", "postgresql://u@h:5432/db", "--job", "j", "--lease=30"}, ""},
        {"= forms", {"x", "--team=host=h dbname=d", "--job=全国"}, ""},
        {"job without team", {"x", "--job", "j"}, "--team"},
        {"status without team", {"x", "--status"}, "--team"},
        {"team without job", {"x", "--team", "postgresql://h/db"}, "--job"},
        {"password in URI", {"x", "--team", "postgresql://u:hunter2@h/db", "--job", "j"}, "~/.pgpass"},
        {"password keyword", {"x", "--team", "host=h password=hunter2", "--job", "j"}, "PGPASSWORD"},
        {"unreadable address", {"x", "--team", "host=h 'unterminated", "--job", "j"}, "cannot be read"},
        {"lease too short", {"x", "--team", "host=h", "--job", "j", "--lease", "1"}, "--lease"},
        {"lease not a number", {"x", "--team", "host=h", "--job", "j", "--lease", "abc"}, "--lease"},
        {"value missing", {"x", "--job"}, "needs a value"},
    };
    for (const Case& c : cases) {
        // Works on a copy because extractTeamOptions edits the list through the pointer, and the
        // table's own list must stay as written.
        QStringList args = c.args;
        TeamOptions team;
        QString error;
        const bool ok = extractTeamOptions(&args, &team, &error);
        // Acceptance must match an empty expected error; the actual error is printed so a failing
        // case shows why it was refused.
        EXPECT_EQ(ok, QString(c.error).isEmpty()) << c.name << ": " << error.toStdString();
        if (!ok) {
            EXPECT_TRUE(error.contains(c.error)) << c.name << ": " << error.toStdString();
            // The two password cases put hunter2 in the address, and no error message may repeat
            // it.
            EXPECT_FALSE(error.contains("hunter2")) << c.name;
        } else {
            // On success the team options must be removed from the list, so whatever parses the
            // remaining arguments never sees them.
            EXPECT_FALSE(args.join(' ').contains("--team")) << c.name;
            EXPECT_FALSE(args.join(' ').contains("--job")) << c.name;
        }
    }
}

// Goes through the collector's full parser to check that it accepts the team options and which
// other options it still requires or refuses alongside them.
TEST(TeamOptions, TheCollectorsParserKnowsThemAndNeedsNoOutputToCollect) {
    CollectorOptions o;
    QString error;
    ASSERT_TRUE(CollectorOptions::parse({"x", "--team", "postgresql://u@h/db", "--job", "j", "--provider",
                                         "tianditu", "--city", "杭州市", "--keyword", "餐饮", "--lease", "5"},
                                        &o, &error))
        << error.toStdString();
    EXPECT_TRUE(o.team.active());
    EXPECT_EQ(o.team.job, "j");
    EXPECT_EQ(o.team.leaseSeconds, 5);
    // A team run is accepted here with no --output given.
    EXPECT_TRUE(o.output.isEmpty());

    CollectorOptions status;
    ASSERT_TRUE(
        CollectorOptions::parse({"x", "--team", "host=h", "--job", "j", "--status"}, &status, &error));
    EXPECT_TRUE(status.team.status);

    // Even in team mode, --export-only is refused without --output.
    CollectorOptions exportOnly;
    EXPECT_FALSE(CollectorOptions::parse({"x", "--team", "host=h", "--job", "j", "--export-only"},
                                         &exportOnly, &error))
        << "exporting needs --output";
    // --resume is refused with --team, and the message names team mode.
    CollectorOptions resume;
    EXPECT_FALSE(CollectorOptions::parse(
        {"x", "--team", "host=h", "--job", "j", "--resume", "--output", "a.csv"}, &resume, &error));
    EXPECT_TRUE(error.contains("team mode")) << error.toStdString();
    CollectorOptions report;
    EXPECT_FALSE(CollectorOptions::parse({"x", "--team", "host=h", "--job", "j", "--provider", "tianditu", "--city",
                                          "a", "--keyword", "b", "--report", "r.csv"},
                                         &report, &error))
        << "an option team mode does not honour is refused, not ignored";
}

} // namespace
} // namespace vantorel::test
