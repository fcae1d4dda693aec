// The main window as the user's side of a run: the RunInputs its controls
// give, the inputs kept between sessions in the settings file, and the
// question asked before a run on cities the city table does not know.
#include "app/MainWindow.h"

#include "app/RunControl.h"
#include "app/RunQuestions.h"
#include "app/SavedInputs.h"
#include "support/Questions.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "tasks/CityLookup.h"
#include "tasks/CityTable.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <cstdio>

namespace vantorel {

// --- RunInputs ----------------------------------------------------------------

QString TForm1::cityMemoText() const {
    return cityMemo_->toPlainText();
}
QString TForm1::keywordMemoText() const {
    return keywordMemo_->toPlainText();
}
bool TForm1::countyLevel() const {
    return checkBox3_->isChecked();
}

int TForm1::selectedProvider() const {
    for (int i = 0; i < providerButtons_.size(); ++i)
        if (providerButtons_[i]->isChecked())
            return i + 1;
    return 0;
}

QStringList TForm1::selectedCities(bool withSheng) const {
    return cityDialog_ ? cityDialog_->getSelectedCity(withSheng) : QStringList();
}

QString TForm1::titleExcludeText() const {
    return excludeEdit_->text();
}
QString TForm1::addressExcludeText() const {
    return excludeEditAddr_->text();
}
QString TForm1::tencentKey() const {
    return settings_ ? settings_->key() : QString();
}
QString TForm1::gaodeKey() const {
    return settings_ ? settings_->gaodeKey() : QString();
}
QString TForm1::gaodeSecurityCode() const {
    return settings_ ? settings_->gaodeSecurityCode() : QString();
}
bool TForm1::noLandline() const {
    return checkBox1_->isChecked();
}
bool TForm1::requireContact() const {
    return checkBox2_->isChecked();
}
bool TForm1::phoneDedup() const {
    return settings_ && settings_->phoneDedup();
}

// --- kept between sessions -------------------------------------------------------

void TForm1::restoreInputs() {
    if (!settings_)
        return;
    const SavedInputs in = loadSavedInputs(settings_->settingsFilePath());
    if (in.provider >= 1 && in.provider <= providerButtons_.size())
        providerButtons_[in.provider - 1]->setChecked(true);
    cityMemo_->setPlainText(in.cities);
    keywordMemo_->setPlainText(in.keywords);
    excludeEdit_->setText(in.titleExclude);
    excludeEditAddr_->setText(in.addressExclude);
    checkBox1_->setChecked(in.noLandline);
    checkBox2_->setChecked(in.requireContact);
    checkBox3_->setChecked(in.countyLevel);
}

void TForm1::saveInputs() const {
    if (!settings_)
        return;
    SavedInputs in;
    in.provider = std::max(1, selectedProvider());
    in.cities = cityMemoText();
    in.keywords = keywordMemoText();
    in.titleExclude = titleExcludeText();
    in.addressExclude = addressExcludeText();
    in.noLandline = noLandline();
    in.requireContact = requireContact();
    in.countyLevel = countyLevel();
    // Losing the inputs is no reason to stop a run or the closing.
    if (!vantorel::saveInputs(settings_->settingsFilePath(), in))
        std::fprintf(stderr, "could not write the window's inputs to %s\n",
                     qPrintable(QDir::toNativeSeparators(settings_->settingsFilePath())));
}

// --- before a run -------------------------------------------------------------------

bool TForm1::confirmCities() {
    if (!runControl_ || cityMemoText().trimmed().isEmpty())
        return true;
    // Without a readable table there is nothing to compare with; run control
    // reports the table itself when the run needs it.
    QStringList table;
    if (!readCityTable(QDir(runControl_->appDataDir()).filePath(QStringLiteral("cityarea.txt")), table))
        return true;
    const QString question = cityQuestion(lookUpCities(cityMemoText(), table));
    return question.isEmpty() || askQuestion(question);
}

} // namespace vantorel
