#pragma once

#include <QString>

class QWidget;

// The questions and notes a document window puts to the user about its logged data.
namespace DocumentPrompts {

// Before switching logging off throws away logged data that is not saved: true discards it.
bool askDiscardLoggedData(QWidget* window, const QString& documentName);
// Before a new log (logging switched on, or a connection that logs) starts over logged data
// that is not saved: true discards it.
bool askReplaceLoggedData(QWidget* window, const QString& documentName);
// "Export..." in a document that holds no logged data.
void tellNothingToExport(QWidget* window);

} // namespace DocumentPrompts
