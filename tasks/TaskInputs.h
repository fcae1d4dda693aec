// What task construction reads from the user: the city and keyword memos, the
// county-level check box, the selected provider and the cities ticked in the
// city dialog. The main window and the command-line collector each implement
// it; tests use a plain struct.
#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

class TaskInputs {
public:
    virtual ~TaskInputs() = default;
    virtual QString cityMemoText() const = 0;
    virtual QString keywordMemoText() const = 0;
    // State of the "采集到县级" check box.
    virtual bool countyLevel() const = 0;
    // Code of the provider whose radio button is selected (1..7).
    virtual int selectedProvider() const = 0;
    // The cities ticked in the city dialog, in tree order; with the province
    // before a space when withSheng (outside the municipality group).
    virtual QStringList selectedCities(bool withSheng) const = 0;
};

} // namespace vantorel
