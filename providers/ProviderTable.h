// The providers' fixed table: radio-button order, tick interval, start page
// and data-source label of every provider code.
#pragma once

#include <QString>

namespace vantorel {

struct ProviderInfo {
    int code = 0;
    int tickIntervalMs = 1800;
    QString dataSourceLabel;
    // Start page loaded by the start action and by page resets; empty when
    // the provider loads none (Tencent, Tuba, Tianditu).
    QString startPage;
};

// The row of a provider code (1..7). Start pages come from the endpoints
// table; the Gaode host page is the file in the working directory.
ProviderInfo providerInfo(int code);

// Code from the collector's provider names: gaode, 360, baidu, sogou,
// tencent, tuba, tianditu; 0 for anything else.
int providerCodeFromName(const QString& name);

} // namespace vantorel
