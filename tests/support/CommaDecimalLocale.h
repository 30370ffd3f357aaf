#pragma once

#include "tests/support/DecimalLocale.h"

// A fixture whose tests run with Qt and the C library in a comma-decimal locale (German), so
// C formatting and parsing that follow the locale would read and write "1,5". The C side
// needs the de_DE.UTF-8 locale installed (scripts/setup generates it); a machine without it
// fails here instead of silently testing nothing.
using CommaDecimalLocaleTest = DecimalLocaleTest<DecimalMark::comma>;
