/*
 * Reads and writes the window's saved inputs in the [window] group of an INI file through
 * QSettings. Loading keeps each SavedInputs default when its key is missing or unreadable. Saving
 * writes every field, syncs the file and restricts it to its owner.
 */
#include "app/SavedInputs.h"

#include "support/PrivateFile.h"

#include <QSettings>
#include <QStringList>

namespace vantorel {

namespace {
const QString kGroup = QStringLiteral("window");

// An unquoted value holding a comma reads back as a list; the texts are
// plain text.
QString textValue(const QVariant& value) {
    // For example, cities typed as 北京,上海 come back as a two-item list and are joined into the same
    // text again.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Only the exact texts 1 and 0, after trimming, count; anything else, including true or an empty
// value, returns the fallback, which loadSavedInputs passes as the field's default.
bool flag(const QSettings& ini, const QString& key, bool fallback) {
    const QString text = textValue(ini.value(key)).trimmed();
    if (text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("0"))
        return false;
    return fallback;
}
} // namespace

SavedInputs loadSavedInputs(const QString& settingsFile) {
    SavedInputs in;
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    bool ok = false;
    const int provider = textValue(ini.value(QStringLiteral("provider"))).trimmed().toInt(&ok);
    // A value that is not a whole number, or that lies outside 1..7 such as 0 or 8, leaves the
    // default provider.
    if (ok && provider >= 1 && provider <= 7)
        in.provider = provider;
    in.cities = textValue(ini.value(QStringLiteral("cities")));
    in.keywords = textValue(ini.value(QStringLiteral("keywords")));
    in.titleExclude = textValue(ini.value(QStringLiteral("titleExclude")));
    in.addressExclude = textValue(ini.value(QStringLiteral("addressExclude")));
    in.noLandline = flag(ini, QStringLiteral("noLandline"), in.noLandline);
    in.requireContact = flag(ini, QStringLiteral("requireContact"), in.requireContact);
    in.countyLevel = flag(ini, QStringLiteral("countyLevel"), in.countyLevel);
    return in;
}

bool saveInputs(const QString& settingsFile, const SavedInputs& in) {
    // The same file holds the Tencent key: owner-only, as the settings
    // dialog keeps it.
    ensureOwnerOnlyFile(settingsFile);
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    ini.setValue(QStringLiteral("provider"), in.provider);
    ini.setValue(QStringLiteral("cities"), in.cities);
    ini.setValue(QStringLiteral("keywords"), in.keywords);
    ini.setValue(QStringLiteral("titleExclude"), in.titleExclude);
    ini.setValue(QStringLiteral("addressExclude"), in.addressExclude);
    ini.setValue(QStringLiteral("noLandline"), in.noLandline ? 1 : 0);
    ini.setValue(QStringLiteral("requireContact"), in.requireContact ? 1 : 0);
    ini.setValue(QStringLiteral("countyLevel"), in.countyLevel ? 1 : 0);
    ini.endGroup();
    ini.sync();
    // Restricted again after sync, so the file as last written is owner-only.
    restrictToOwner(settingsFile);
    // The status is read after sync, so a failed write is reported as false.
    return ini.status() == QSettings::NoError;
}

} // namespace vantorel
