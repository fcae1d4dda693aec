// The settings dialog and app.ini: defaults on a first start, the reading of
// quchongType, the trimmed key on saving, a failed write, and the link.
#include "dialogs/LinkLabel.h"
#include "dialogs/TForm5.h"
#include "support/TencentKeys.h"
#include "tests/common/TestSupport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vantorel;

namespace {

// Creates the folder first so the file can be opened even before any dialog has run. A failed open
// records a fatal failure and returns from this helper only, so the calling test goes on.
void writeIni(const QString& dir, const QByteArray& content) {
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath("app.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Gives an empty array when the file is missing or cannot be opened, so the callers' contains()
// checks then fail instead of reading garbage.
QByteArray readIni(const QString& dir) {
    QFile file(QDir(dir).filePath("app.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Receives the URLs the dialog asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL passed to open, in the order the clicks produced them.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name "open" given to setUrlHandler, so the slot name
    // and that string must stay in step.
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// On a missing folder the constructor makes the folder but only reads app.ini. Defaults are the
// all-three mode (radio 3), no phone dedup and an empty key.
TEST(SettingsDialog, FirstStartCreatesTheFolderAndShowsDefaults) {
    QTemporaryDir root;
    const QString dir = root.filePath("app");
    TForm5 settings(dir);
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(settings.settingsFilePath(), QDir(dir).filePath("app.ini"));
    EXPECT_FALSE(QFile::exists(settings.settingsFilePath())) << "read only; written by 保存";
    EXPECT_EQ(settings.windowTitle(), "参数设置");
    EXPECT_TRUE(settings.radioButton3()->isChecked());
    EXPECT_FALSE(settings.phoneDedup());
    EXPECT_EQ(settings.key(), "");
    EXPECT_EQ(settings.radioButton3()->text(), "标题、地址、电话都一样的去重");
    EXPECT_EQ(settings.radioButton4()->text(), "电话一样的去重");
    EXPECT_EQ(settings.findChild<QPushButton*>("saveBtn")->text(), "保存");
}

// Only the number 1 keeps radio 3. Any other number, including 0 and 7, selects phone mode, while
// a non-numeric value such as abc, or no quchongType line at all, reads as mode 1.
TEST(SettingsDialog, QuchongTypeOtherThanOneSelectsPhoneMode) {
    struct Case {
        const char* ini;
        bool phone;
    } cases[] = {
        {"[A]\nquchongType=1\n", false}, {"[A]\nquchongType=2\n", true},    {"[A]\nquchongType=0\n", true},
        {"[A]\nquchongType=7\n", true},  {"[A]\nquchongType=abc\n", false}, {"[B]\nqqKey=K\n", false},
    };
    // A fresh temporary folder per case keeps one case's app.ini from leaking into the next.
    for (const Case& c : cases) {
        QTemporaryDir root;
        writeIni(root.filePath("app"), c.ini);
        TForm5 settings(root.filePath("app"));
        EXPECT_EQ(settings.phoneDedup(), c.phone) << c.ini;
        EXPECT_EQ(settings.radioButton3()->isChecked(), !c.phone) << c.ini;
    }
}

TEST(SettingsDialog, SaveWritesTrimmedKeyAndModeAndReadsBack) {
    QTemporaryDir root;
    const QString dir = root.filePath("app");
    {
        TForm5 settings(dir);
        // The dialog is shown so that isVisible afterwards proves the save hid it.
        settings.show();
        settings.keyEdit()->setText("  AB12C-DE34F-GH56J-KL78M-NP90Q-RS12T  ");
        settings.radioButton4()->setChecked(true);
        EXPECT_TRUE(settings.phoneDedup()) << "takes effect before saving";
        // Clicking through QTest also checks that the button is wired to the save, not only that
        // saveBtnClick works.
        QTest::mouseClick(settings.findChild<QPushButton*>("saveBtn"), Qt::LeftButton);
        EXPECT_FALSE(settings.isVisible());
        EXPECT_EQ(settings.key(), "  AB12C-DE34F-GH56J-KL78M-NP90Q-RS12T  ") << "the field keeps what was typed";
    }
    const QString ini = QString::fromUtf8(readIni(dir));
    EXPECT_TRUE(ini.contains("[A]")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("quchongType=2")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("[B]")) << ini.toStdString();
    // The trailing newline in the expected text proves the blanks after the key were cut, not only
    // those before it.
    EXPECT_TRUE(ini.contains("qqKey=AB12C-DE34F-GH56J-KL78M-NP90Q-RS12T\n")) << ini.toStdString();

    // A second dialog on the same folder gets the trimmed key and mode 2 from the file alone.
    TForm5 again(dir);
    EXPECT_EQ(again.key(), "AB12C-DE34F-GH56J-KL78M-NP90Q-RS12T");
    EXPECT_TRUE(again.phoneDedup());

    // Back to mode 1.
    again.radioButton3()->setChecked(true);
    // Called directly, without showing the dialog; mode 1 is written back as quchongType=1.
    again.saveBtnClick();
    EXPECT_TRUE(QString::fromUtf8(readIni(dir)).contains("quchongType=1"));
}

// The file holds the Tencent key: only its owner may read it, whether it is
// made by this save or was left by an older version with the umask's mode.
TEST(SettingsDialog, TheSettingsFileIsOwnerOnly) {
    // With umask 022 a new file would get 0644, so reading 0600 shows the save sets the mode
    // itself. The old mask is put back at the end.
    const mode_t old = ::umask(022);
    QTemporaryDir root;
    const QString dir = root.filePath("app");
    // Stats the file afresh on each call; a failed stat leaves info zeroed, giving mode 0, and the
    // check fails.
    const auto modeOf = [&] {
        struct stat info = {};
        ::stat(QFile::encodeName(QDir(dir).filePath("app.ini")).constData(), &info);
        return info.st_mode & 0777;
    };
    {
        TForm5 settings(dir);
        settings.keyEdit()->setText("AB12C-DE34F-GH56J-KL78M-NP90Q-RS12T");
        settings.saveBtnClick();
    }
    EXPECT_EQ(modeOf(), mode_t(0600));
    ::chmod(QFile::encodeName(QDir(dir).filePath("app.ini")).constData(), 0644);
    {
        // This dialog loads the key saved above and saves again. The 0644 set by chmod must come
        // back to 0600 while the key is kept.
        TForm5 settings(dir);
        settings.saveBtnClick();
    }
    EXPECT_EQ(modeOf(), mode_t(0600));
    EXPECT_TRUE(QString::fromUtf8(readIni(dir)).contains("qqKey=AB12C-DE34F"));
    ::umask(old);
}

// Files written before the check box existed read as before: unticked.
TEST(SettingsDialog, Wgs84ColumnsAreOffUnlessSavedOn) {
    // Only wgs84Columns=1 under [export] turns the columns on; 0, yes, or no [export] section at
    // all leave them off.
    struct Case {
        const char* ini;
        bool on;
    } cases[] = {
        {"[A]\nquchongType=2\n[B]\nqqKey=K\n", false},
        {"[export]\nwgs84Columns=1\n", true},
        {"[export]\nwgs84Columns=0\n", false},
        {"[export]\nwgs84Columns=yes\n", false},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        writeIni(root.filePath("app"), c.ini);
        TForm5 settings(root.filePath("app"));
        EXPECT_EQ(settings.wgs84Columns(), c.on) << c.ini;
    }

    // A file without [export] is saved with the box ticked. The reread shows the other sections
    // (mode 2, key K) survive the save.
    QTemporaryDir root;
    const QString dir = root.filePath("app");
    writeIni(dir, "[A]\nquchongType=2\n[B]\nqqKey=K\n");
    {
        TForm5 settings(dir);
        EXPECT_EQ(settings.wgs84CheckBox()->text(), "导出CSV、Excel时增加WGS-84经纬度两列");
        settings.wgs84CheckBox()->setChecked(true);
        settings.saveBtnClick();
    }
    TForm5 again(dir);
    EXPECT_TRUE(again.wgs84Columns());
    EXPECT_TRUE(again.phoneDedup());
    EXPECT_EQ(again.key(), "K");
}

// Several Tencent keys: the key field and further keys one per line, checked
// for the service's form when saved (a bad one is named by its line and last
// four characters, never whole, and nothing is saved); the AMap key and
// security code are kept beside them.
TEST(SettingsDialog, SeveralTencentKeysAndTheGaodeKeyAreCheckedSavedAndReadBack) {
    QTemporaryDir root;
    const QString dir = root.filePath("app");
    const QString first = "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-F0001";
    const QString second = "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-F0002";
    const QString third = "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-F0003";
    {
        TForm5 settings(dir);
        settings.show();
        settings.keyEdit()->setText(first);
        // The bad key sits on the fourth line of this text (comment, key, blank, bad key), and
        // that is the line the message must name.
        settings.moreKeysEdit()->setPlainText("# spare keys\n" + second + "\n\nabcde-bbbbb-ccccc-ddddd-eeeee-x9Z9\n");
        test::MessageCapture messages;
        settings.saveBtnClick();
        // Exactly one message. The dialog stays open and no file is created, so a single bad key
        // blocks the whole save.
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].contains("尾号x9Z9")) << messages.messages[0].toStdString();
        EXPECT_TRUE(messages.messages[0].contains("第4行")) << messages.messages[0].toStdString();
        EXPECT_FALSE(messages.messages[0].contains("abcde")) << "never the whole key";
        EXPECT_TRUE(settings.isVisible());
        EXPECT_FALSE(QFile::exists(settings.settingsFilePath()));

        settings.moreKeysEdit()->setPlainText(second + "\n" + third + "\n");
        // The spaces around the AMap key are cut when it is saved, as the read-back below shows.
        settings.gaodeKeyEdit()->setText(" gaode-key-1 ");
        settings.gaodeCodeEdit()->setText("code-1");
        settings.saveBtnClick();
        EXPECT_FALSE(settings.isVisible());
    }
    TForm5 again(dir);
    // key() holds all saved keys in a form parseTencentKeyLines splits back, in order: the key
    // field's key, then the further keys.
    EXPECT_EQ(parseTencentKeyLines(again.key()).keys, (QStringList{first, second, third}));
    EXPECT_EQ(again.gaodeKey(), "gaode-key-1");
    EXPECT_EQ(again.gaodeSecurityCode(), "code-1");
}

// Closing without saving writes nothing, so the next dialog shows the defaults again.
TEST(SettingsDialog, UnsavedChangesAreLostAtTheNextStart) {
    QTemporaryDir root;
    const QString dir = root.filePath("app");
    {
        TForm5 settings(dir);
        settings.keyEdit()->setText("UNSAVED-KEY");
        settings.radioButton4()->setChecked(true);
        settings.close();
    }
    TForm5 again(dir);
    EXPECT_EQ(again.key(), "");
    EXPECT_FALSE(again.phoneDedup());
}

TEST(SettingsDialog, FailedWriteShowsAMessageAndKeepsTheDialogOpen) {
    QTemporaryDir root;
    const QString dir = root.filePath("app");
    TForm5 settings(dir);
    // A folder where the file should be makes the file unwritable, also as root.
    ASSERT_TRUE(QDir().mkpath(settings.settingsFilePath()));
    settings.show();
    settings.keyEdit()->setText("KEY");
    test::MessageCapture messages;
    settings.saveBtnClick();
    ASSERT_EQ(messages.messages.size(), 1);
    // The message names app.ini so the user knows which file could not be written.
    EXPECT_TRUE(messages.messages[0].contains("app.ini")) << messages.messages[0].toStdString();
    EXPECT_TRUE(settings.isVisible());
}

TEST(SettingsDialog, RegistrationLinkOpensTheDefaultBrowser) {
    QTemporaryDir root;
    TForm5 settings(root.filePath("app"));
    settings.show();
    // The click below needs a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    UrlRecorder recorder;
    // The handler is set before the click so the URL reaches the recorder instead of a browser,
    // and it is removed before the checks so a failing assert cannot leave it set.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    auto* link = settings.findChild<LinkLabel*>("Label7");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "去注册腾讯地图Key");
    QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(recorder.urls.size(), 1);
    // Exactly one URL is opened per click, and it is the class's own registration constant.
    EXPECT_EQ(recorder.urls[0], QUrl(TForm5::kRegistrationUrl));
}

#include "SettingsDialogTest.moc"
