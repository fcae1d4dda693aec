// What a refusal of the Tencent web service means for the run. The service
// answers a request it will not serve with a status and a message; some of
// those heal by waiting (too many requests this second), the others never do
// for this key (a malformed or unknown key, an address or a function the key
// is not authorised for, the day's quota used up). A lasting refusal stops
// the run at its first answer instead of letting every task be refused in
// turn.
//
// Pure functions; any thread.
#pragma once

#include "engine/EarlyStop.h"

#include <QString>
#include <optional>

namespace vantorel {

// The status of a refusal answer ({"status": n, "message": ...} with n not
// 0), or nothing for an answer that is not one.
std::optional<int> tencentRefusalStatus(const QString& answer);

// Whether a refusal status only asks the caller to slow down (per-second
// limits): such a request is retried after a pause.
bool tencentRefusalIsTransient(int status);

// The early stop for a lasting refusal; detail is "<status> <message>" as the
// service said it. The message says which part the service refused (the key,
// this address, the day's quota) and to check the settings.
EarlyStop tencentRefusalStop(int status, const QString& serviceMessage);

// The AMap API's refusals (its info texts): too many queries per second and
// a service that is momentarily unavailable heal by waiting; every other info
// (INVALID_USER_KEY, USERKEY_PLAT_NOMATCH, DAILY_QUERY_OVER_LIMIT...) lasts.
bool gaodeRefusalIsLasting(const QString& info);
EarlyStop gaodeRefusalStop(const QString& info);

} // namespace vantorel
