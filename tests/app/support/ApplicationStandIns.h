// The stand-ins a case gives the application's process-wide parts (a desktop's darkness, a
// command's target window, a desktop's size, a slow disk) go after every case, also after one
// that stopped before putting them back: held, they would call into that case's gone locals.
#pragma once

#include "app/appearance/Theme.h"
#include "app/document/CorvaneCommands.h"
#include "app/document/LogFileCopy.h"
#include "app/window/WindowCascade.h"
#include "tests/support/CaseGuard.h"

#include <optional>

inline const bool applicationStandInsGoAfterEveryCase = CaseGuard::atEveryCaseEnd([] {
    Theme::shared().setSystemDarknessReader({});
    CorvaneCommands::shared().setTargetWindowProvider({});
    WindowCascade::setDesktopForTesting(std::nullopt);
    LogFileCopy::setTransferForTesting({});
});
