// What the main window keeps of the user's work between sessions: the
// chosen map, the typed cities and keywords, the two exclusion fields and
// the three check boxes. They live in the settings file beside the
// dialog's settings (app/app.ini), in section [window]; a run's start and
// the window's closing save them, the window's wiring restores them.
//
// A file that is missing or holds no [window] section gives the window's
// initial state (Gaode, empty fields, only 采集到县级 ticked). Main thread only.
#pragma once

#include <QString>

namespace vantorel {

struct SavedInputs {
    int provider = 1; // provider code 1..7
    QString cities;
    QString keywords;
    QString titleExclude;
    QString addressExclude;
    bool noLandline = false;
    bool requireContact = false;
    bool countyLevel = true;

    bool operator==(const SavedInputs&) const = default;
};

// Reads [window] of the settings file; values missing or out of range keep
// their defaults.
SavedInputs loadSavedInputs(const QString& settingsFile);

// Writes [window], leaving the file's other sections as they are. False
// when the file could not be written.
bool saveInputs(const QString& settingsFile, const SavedInputs& inputs);

} // namespace vantorel
