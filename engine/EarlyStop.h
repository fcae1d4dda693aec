// Why a run stops by itself before its queue is empty: the service refused
// for a reason waiting cannot heal (a bad key, an unauthorised address, a
// daily quota), or its page no longer matches the scripts. Whoever finds it
// (a provider, the run's early-stop watch, the key roll-over) hands one of
// these to ProviderContext::stopRunEarly; run control stops the run, and the
// app layer shows the message (and the settings for a key problem).
#pragma once

#include <QString>

namespace vantorel {

struct EarlyStop {
    QString service; // the service's caption ("腾讯地图")
    // One line for the user, in Chinese, naming the service and what failed
    // and, where there is one, what to do.
    QString message;
    // The technical part: the step and the missing element, or the service's
    // status and message.
    QString detail;
    // The user's key is the problem: the settings are where to mend it.
    bool keyProblem = false;
};

} // namespace vantorel
