#pragma once
// Reads a Jet database file in a worker thread while the window goes on being painted. The
// reader needs seconds for a large file; the player's window must not freeze meanwhile, and the
// reader must run in this process (a forked copy of a process with threads may deadlock).
#include <QByteArray>

// ConvertJetDatabase in a worker thread. Until it ends, the calling thread handles its posted
// events and the window system's events other than input (painting, a request to close):
// input and timers wait, so nothing on the page changes under the reading. Raises what the
// reader raises, or EJetImportCancelled after CancelJetReadings.
QByteArray ConvertJetDatabaseInBackground(const QByteArray &fileBytes);

// Calls off every reading in progress at once; a worker still busy ends on its own and its
// result is dropped.
void CancelJetReadings();

// How many readings are in progress.
int RunningJetReadings();
