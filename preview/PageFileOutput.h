#pragma once
// Writing the preview page where the user asked for it, whole or not at all.
#include <string>

// Writes `data` to `path`. A regular file (new, or an existing one, also through a symbolic
// link) is written under a temporary name beside it and renamed into place only when complete,
// so a failure leaves the previous file as it was and no partial page; anything else (a
// terminal, a pipe, /dev/null) is written directly. Returns an empty text on success, else
// the reason (strerror text).
std::string writePageFile(const std::string& path, const std::string& data);

// Writes all of `data` to a descriptor, retrying short and interrupted writes; false on error
// (errno tells why).
bool writeAllBytes(int fd, const std::string& data);
