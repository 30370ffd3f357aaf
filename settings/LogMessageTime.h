#pragma once

#include <QString>

// "HH:MM:SS.mmm" of a time in seconds (hours not reduced modulo 24). A value that is not
// finite or is negative reads 00:00:00.000; one too large for the text saturates at the
// largest millisecond count.
QString logMessageTime(double seconds);
