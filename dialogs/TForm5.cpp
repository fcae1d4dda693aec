/*
 * Builds the settings form and loads app.ini into it once, at construction. From then on the rest
 * of the program reads the controls through the accessors, so an edit applies before it is saved.
 * saveBtnClick first checks the Tencent keys with parseTencentKeyLines. It writes nothing while
 * any problem remains. Otherwise it makes the file owner-only, writes every value, syncs, and
 * narrows the file again. The dialog is hidden only when QSettings reports no error, so a failed
 * save leaves the form open.
 */
#include "dialogs/TForm5.h"

#include "dialogs/LinkLabel.h"
#include "support/Files.h"
#include "support/Messages.h"
#include "support/TencentKeys.h"
#include "support/PrivateFile.h"
#include "support/Text.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>

namespace vantorel {

namespace {
// These section/key paths are the only names shared by readSettings and saveBtnClick. Both must
// change together, or saved values will no longer load.
const QString kModeKey = QStringLiteral("A/quchongType");
const QString kKeyKey = QStringLiteral("B/qqKey");
const QString kMoreKeysKey = QStringLiteral("B/qqMoreKeys");
const QString kGaodeKeyKey = QStringLiteral("gaode/key");
const QString kGaodeCodeKey = QStringLiteral("gaode/securityCode");
const QString kWgs84Key = QStringLiteral("export/wgs84Columns");

// QSettings reads an unquoted value holding a comma as a list; the key is
// plain text, so put such a value back together.
QString textValue(const QVariant& value) {
    // For example, "A,B" read back as the list {A, B} is rejoined to "A,B". Every other type goes
    // through toString.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
} // namespace

TForm5::TForm5(const QString& settingsDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("参数设置"));
    // The child widgets are placed with fixed coordinates, so the size is fixed to match them.
    setFixedSize(651, 640);
    setModal(false);

    auto* group1 = new QGroupBox(QStringLiteral("腾讯地图需要一个key才能使用"), this);
    group1->setObjectName(QStringLiteral("GroupBox1"));
    group1->setGeometry(24, 20, 603, 250);
    auto* keyLabel = new QLabel(QStringLiteral("Key : "), group1);
    keyLabel->setGeometry(24, 40, 44, 24);
    keyEdit_ = new QLineEdit(group1);
    keyEdit_->setObjectName(QStringLiteral("keyEdit"));
    keyEdit_->setGeometry(70, 40, 237, 24);
    auto* required = new QLabel(QStringLiteral("（必填）"), group1);
    QPalette red = required->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    required->setPalette(red);
    required->setGeometry(314, 40, 80, 24);
    auto* moreLabel = new QLabel(QStringLiteral("备用Key（每行一个，前一个被拒绝或当天用完时自动换用下一个）："), group1);
    moreLabel->setGeometry(24, 70, 560, 20);
    moreKeysEdit_ = new QPlainTextEdit(group1);
    moreKeysEdit_->setObjectName(QStringLiteral("moreKeysEdit"));
    moreKeysEdit_->setGeometry(70, 92, 320, 58);
    // Tab moves focus instead of being inserted, so tabbing through the form still works across
    // this multi-line box.
    moreKeysEdit_->setTabChangesFocus(true);
    auto* example = new QLabel(
        QStringLiteral("请注册一个腾讯地图的Key，大概长这样：7KQ2M-XW3PA-9DJ4L-TB8CE-R5UNZ-HG6YF"), group1);
    example->setGeometry(24, 156, 560, 22);
    auto* quota = new QLabel(QStringLiteral("目前每个key每天可以使用5万次请求"), group1);
    quota->setGeometry(24, 184, 560, 22);
    auto* link = new LinkLabel(QStringLiteral("去注册腾讯地图Key"), group1);
    link->setObjectName(QStringLiteral("Label7"));
    link->setGeometry(24, 214, 160, 22);

    auto* gaodeGroup = new QGroupBox(QStringLiteral("高德地图Key（Web端 JS API）"), this);
    gaodeGroup->setObjectName(QStringLiteral("GaodeKeyGroup"));
    gaodeGroup->setGeometry(24, 280, 603, 96);
    auto* gaodeKeyLabel = new QLabel(QStringLiteral("Key : "), gaodeGroup);
    gaodeKeyLabel->setGeometry(24, 28, 70, 24);
    gaodeKeyEdit_ = new QLineEdit(gaodeGroup);
    gaodeKeyEdit_->setObjectName(QStringLiteral("gaodeKeyEdit"));
    gaodeKeyEdit_->setGeometry(100, 28, 320, 24);
    auto* gaodeCodeLabel = new QLabel(QStringLiteral("安全密钥 : "), gaodeGroup);
    gaodeCodeLabel->setGeometry(24, 60, 76, 24);
    gaodeCodeEdit_ = new QLineEdit(gaodeGroup);
    gaodeCodeEdit_->setObjectName(QStringLiteral("gaodeCodeEdit"));
    gaodeCodeEdit_->setGeometry(100, 60, 320, 24);

    auto* group2 = new QGroupBox(QStringLiteral("去重算法"), this);
    group2->setObjectName(QStringLiteral("GroupBox2"));
    group2->setGeometry(24, 388, 603, 80);
    radioButton3_ = new QRadioButton(QStringLiteral("标题、地址、电话都一样的去重"), group2);
    radioButton3_->setObjectName(QStringLiteral("RadioButton3"));
    radioButton3_->setGeometry(24, 34, 260, 24);
    radioButton4_ = new QRadioButton(QStringLiteral("电话一样的去重"), group2);
    radioButton4_->setObjectName(QStringLiteral("RadioButton4"));
    radioButton4_->setGeometry(320, 34, 260, 24);
    // This default stays in effect until readSettings chooses from the file.
    radioButton3_->setChecked(true);

    auto* group3 = new QGroupBox(QStringLiteral("导出"), this);
    group3->setObjectName(QStringLiteral("GroupBox3"));
    group3->setGeometry(24, 480, 603, 64);
    wgs84CheckBox_ = new QCheckBox(QStringLiteral("导出CSV、Excel时增加WGS-84经纬度两列"), group3);
    wgs84CheckBox_->setObjectName(QStringLiteral("wgs84CheckBox"));
    wgs84CheckBox_->setGeometry(24, 28, 560, 24);

    saveBtn_ = new QPushButton(QStringLiteral("保存"), this);
    saveBtn_->setObjectName(QStringLiteral("saveBtn"));
    saveBtn_->setGeometry(277, 580, 97, 41);
    QFont big = saveBtn_->font();
    big.setPixelSize(16);
    saveBtn_->setFont(big);
    // Turning off auto-default stops Enter in a line edit from pressing "保存".
    saveBtn_->setAutoDefault(false);

    connect(saveBtn_, &QPushButton::clicked, this, &TForm5::saveBtnClick);
    connect(link, &LinkLabel::clicked, this, &TForm5::Label7Click);

    // The folder is created before the file path is built, so a first save has a place to write
    // app.ini.
    ensureDirectory(settingsDir);
    settingsFile_ = QDir(settingsDir).filePath(QStringLiteral("app.ini"));
    readSettings();
}

QString TForm5::defaultSettingsDir() {
    return QDir::current().filePath(QStringLiteral("app"));
}

void TForm5::readSettings() {
    const QSettings ini(settingsFile_, QSettings::IniFormat);
    bool ok = false;
    // textValue also rejoins a comma-split value before the trim and the number parse.
    int mode = textValue(ini.value(kModeKey)).trimmed().toInt(&ok);
    // A missing or non-numeric mode means the first choice. Any other number, such as 2 or 7,
    // selects phone de-duplication.
    if (!ok)
        mode = 1;
    if (mode == 1)
        radioButton3_->setChecked(true);
    else
        radioButton4_->setChecked(true);
    // Text already in the key field is kept and not replaced by the file's value.
    if (keyEdit_->text().isEmpty())
        keyEdit_->setText(textValue(ini.value(kKeyKey)));
    if (moreKeysEdit_->toPlainText().isEmpty())
        moreKeysEdit_->setPlainText(textValue(ini.value(kMoreKeysKey)).split(QLatin1Char(',')).join(QLatin1Char('\n')));
    gaodeKeyEdit_->setText(textValue(ini.value(kGaodeKeyKey)));
    gaodeCodeEdit_->setText(textValue(ini.value(kGaodeCodeKey)));
    // Only the exact text "1" after trimming ticks the box. An absent key, "0" or "true" all leave
    // it unticked.
    wgs84CheckBox_->setChecked(textValue(ini.value(kWgs84Key)).trimmed() == QLatin1String("1"));
}

QString TForm5::key() const {
    const QString more = moreKeysEdit_->toPlainText();
    // For example, a key field "K1" with further keys "K2\nK3" gives "K1\nK2\nK3". If the further
    // keys are only whitespace, the result is the key field alone. Nothing here trims.
    return trimWhite(more).isEmpty() ? keyEdit_->text() : keyEdit_->text() + QLatin1Char('\n') + more;
}

QString TForm5::gaodeKey() const {
    return gaodeKeyEdit_->text();
}

QString TForm5::gaodeSecurityCode() const {
    return gaodeCodeEdit_->text();
}

bool TForm5::phoneDedup() const {
    return radioButton4_->isChecked();
}

bool TForm5::wgs84Columns() const {
    return wgs84CheckBox_->isChecked();
}

void TForm5::saveBtnClick() {
    // A mistyped key is said now, not by a run that collects nothing.
    QStringList problems = parseTencentKeyLines(keyEdit_->text()).problems.replaceInStrings(
        QStringLiteral("第1行的Key"), QStringLiteral("Key"));
    for (const QString& problem : parseTencentKeyLines(moreKeysEdit_->toPlainText()).problems)
        problems << QStringLiteral("备用Key") + problem;
    // Any problem stops the save before the file is touched, and the dialog stays open for
    // correction.
    if (!problems.isEmpty()) {
        showMessage(problems.join(QLatin1Char('\n')));
        return;
    }
    // The file holds the Tencent key: owner-only from its first byte (Qt
    // keeps an existing file's mode when it rewrites it), and an older file
    // made with the umask is narrowed.
    ensureOwnerOnlyFile(settingsFile_);
    QSettings ini(settingsFile_, QSettings::IniFormat);
    ini.setValue(kKeyKey, trimWhite(keyEdit_->text()));
    // Only the keys that parse are stored. They are joined by commas, which is the form
    // readSettings splits.
    ini.setValue(kMoreKeysKey, parseTencentKeyLines(moreKeysEdit_->toPlainText()).keys.join(QLatin1Char(',')));
    ini.setValue(kGaodeKeyKey, trimWhite(gaodeKeyEdit_->text()));
    ini.setValue(kGaodeCodeKey, trimWhite(gaodeCodeEdit_->text()));
    // When neither button is checked, the stored mode is left as it was.
    if (radioButton3_->isChecked())
        ini.setValue(kModeKey, 1);
    else if (radioButton4_->isChecked())
        ini.setValue(kModeKey, 2);
    ini.setValue(kWgs84Key, wgs84CheckBox_->isChecked() ? 1 : 0);
    ini.sync();
    // The file is narrowed again after sync, so a file QSettings has replaced also ends up
    // owner-only.
    restrictToOwner(settingsFile_);
    // The status is read only after sync, so it covers the write to disk.
    if (ini.status() != QSettings::NoError) {
        showMessage(QStringLiteral("无法写入设置文件 %1").arg(QDir::toNativeSeparators(settingsFile_)));
        return;
    }
    hide();
}

void TForm5::Label7Click() {
    // The fixed registration address is handed to the desktop's URL handler.
    QDesktopServices::openUrl(QUrl(kRegistrationUrl));
}

} // namespace vantorel
