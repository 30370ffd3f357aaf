/*
 * Produces the log lines of one step of an eight-step cycle chosen by step % 8, each paired with
 * the route that sends it. Step 5 of the cycle yields 25 lines and every other step yields one.
 */
#include "simcore/LogScript.h"

namespace simcore {

std::vector<std::pair<std::string, std::string>>
scriptedLogMessages(uint64_t step, const std::string& hubRoute, const std::string& sensorRoute) {
    std::vector<std::pair<std::string, std::string>> lines;
    switch (step % 8) {
    case 0:
        // The step number itself goes into the text, so step 16 reports 16 status reports.
        lines.emplace_back(hubRoute, "Link up; " + std::to_string(step) + " status reports sent");
        break;
    case 1:
        lines.emplace_back(sensorRoute, "   \t  ");
        break; // blank: the session drops it
    case 2:
        lines.emplace_back(sensorRoute, "   padded message with blanks around it \t\r\n");
        break;
    case 3: {
        std::string report =
            "Calibration report:\n  accel.x bias 0.0012 g\n  accel.y bias -0.0007 g\n"
            "  accel.z bias 0.0021 g\n  gyro.z bias 3 mdps\n";
        // The notes line adds 180 dashes, so this message holds one line far longer than the
        // others.
        report += "  notes: " + std::string(180, '-') + " end of a long line";
        lines.emplace_back(sensorRoute, report);
        break;
    }
    case 4:
        lines.emplace_back(hubRoute,
                           "Fan speed " + std::to_string(1200 + (step * 37) % 400) + " rpm");
        break;
    case 5:
        for (int i = 1; i <= 25; ++i)
            lines.emplace_back(sensorRoute,
                               "burst " + std::to_string(i) + " of 25: FIFO watermark reached");
        break;
    case 6:
        lines.emplace_back(hubRoute, "");
        break; // empty: dropped as well
    case 7:
        lines.emplace_back(sensorRoute, "\x01\tTemperature compensation updated\x02");
        break;
    }
    return lines;
}

} // namespace simcore
