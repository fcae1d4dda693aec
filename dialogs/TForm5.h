// The settings dialog: the Tencent web-service keys (the first in the key
// field, more one per line below it: when one is refused or has used up its
// daily quota the next takes over), the AMap key and security code of the
// Gaode host page, the de-duplication mode
// and whether CSV and Excel exports get WGS-84 columns, kept in app.ini
// (section A quchongType: 1 title+address+phone, 2 phone; section B qqKey,
// trimmed; qqMoreKeys, the further keys joined by commas; section gaode key
// and securityCode; section export wgs84Columns: 1 on, absent or anything else off). The file is read once at creation and
// written by "保存" only; the rest of the program reads the controls, so a
// change takes effect at once, saved or not. Modeless; closing only hides.
// Main thread only.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QPushButton;

namespace vantorel {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    // The key the main window's "参数设置" button puts into an empty key field.
    static inline const QString kDefaultKey = QStringLiteral("QM3HN-8VXPA-RT2WC-GE5KD-LU7YB-N4SJF");
    // The page explaining how to obtain a key, opened by the link.
    static inline const QString kRegistrationUrl =
        QStringLiteral("https://lbs.qq.com/dev/console/application/mine");

    // settingsDir: the folder "app" below the working directory at start-up.
    // It is created when missing (one level); app.ini in it is read now.
    explicit TForm5(const QString& settingsDir, QWidget* parent = nullptr);

    // Below the working directory of the process: "<cwd>/app".
    static QString defaultSettingsDir();

    QString settingsFilePath() const { return settingsFile_; }
    QLineEdit* keyEdit() const { return keyEdit_; }
    QPlainTextEdit* moreKeysEdit() const { return moreKeysEdit_; }
    QLineEdit* gaodeKeyEdit() const { return gaodeKeyEdit_; }
    QLineEdit* gaodeCodeEdit() const { return gaodeCodeEdit_; }
    QRadioButton* radioButton3() const { return radioButton3_; }
    QRadioButton* radioButton4() const { return radioButton4_; }
    QCheckBox* wgs84CheckBox() const { return wgs84CheckBox_; }

    // The Tencent keys as typed, one per line: the key field, then the
    // further keys (callers trim them).
    QString key() const;
    // The AMap key and security code as typed.
    QString gaodeKey() const;
    QString gaodeSecurityCode() const;
    // "电话一样的去重" is selected.
    bool phoneDedup() const;
    // "导出CSV、Excel时增加WGS-84经纬度两列" is ticked.
    bool wgs84Columns() const;

    // Writes app.ini and hides the dialog. A Tencent key that is not of the
    // service's form is named (by line and last four characters) and nothing
    // is saved; when the file cannot be written the error is shown. In both
    // cases the dialog stays open.
    void saveBtnClick();
    // Opens the key registration page in the default web browser.
    void Label7Click();

private:
    void readSettings();

    QString settingsFile_;
    QLineEdit* keyEdit_;
    QPlainTextEdit* moreKeysEdit_;
    QLineEdit* gaodeKeyEdit_;
    QLineEdit* gaodeCodeEdit_;
    QRadioButton* radioButton3_;
    QRadioButton* radioButton4_;
    QCheckBox* wgs84CheckBox_;
    QPushButton* saveBtn_;
};

} // namespace vantorel
