// The save-file dialog of the program's exports: Qt's own dialog (the same on
// every platform), in Chinese, that never opens the files it lists.
//
// Icons and type names come from a file's name alone. Qt's default provider
// reads the first bytes of files whose name says nothing (qmr.db-wal,
// qmr.db-shm) to guess their type; opening and closing a file releases every
// lock this process holds on it, and the store depends on its locks.
//
// Main thread only.
#pragma once

#include <QString>

class QWidget;

namespace vantorel {

// Asks for a file to write. The dialog is a child of parent named
// objectName, opens in *folder with suggestedName filled in, and on success
// leaves the chosen file's folder in *folder. "" when cancelled. With
// confirmOverwrite false the dialog does not ask about an existing file: the
// caller completes the name (its suffix) first and asks about that file.
QString askSaveFileName(QWidget* parent, const QString& objectName, const QString& title,
                        const QString& filter, QString* folder, const QString& suggestedName,
                        bool confirmOverwrite = true);

} // namespace vantorel
