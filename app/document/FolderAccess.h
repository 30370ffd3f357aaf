#pragma once

#include <QString>

// Whether a folder takes new files, asked of the system itself.
namespace FolderAccess {

// Why no file can be made in the folder (the system's reason, e.g. "Permission denied"), found
// out without leaving one there; empty when one can.
QString whyNoFileCanBeMadeIn(const QString& folder);

} // namespace FolderAccess
