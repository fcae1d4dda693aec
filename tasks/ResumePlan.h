// Which tasks a resumed run does again. A run that was killed, stopped or
// lost its browser leaves tasks that had started and not ended: the main
// lane's current task and, for the two-lane services, the second lane's.
// Both are redone, whichever lane had them; tasks whose end is in the run
// report are not. Records already stored are kept and de-duplication stops
// them from being stored twice.
//
// Main thread only. Store errors are thrown as SqliteError.
#pragma once

#include <QString>

namespace vantorel {

class DBconn;

struct ResumePlan {
    // The task to make current first when it was never queued (the first
    // task of a run is made current without a queue row); empty otherwise.
    QString firstTask;
    // Claimed tasks that had not ended and were put back into the queue.
    int requeued = 0;
};

// Puts every claimed task without an end in the run report back into the
// queue, ahead of the tasks still waiting, and says which never-queued
// current task (savedCurrent, the main lane's task when the run stopped)
// is still to be done.
ResumePlan prepareResume(DBconn& store, const QString& savedCurrent);

} // namespace vantorel
