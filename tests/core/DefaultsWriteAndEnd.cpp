// Changes one default and ends at once, without waiting for the file: the run of the defaults
// tests that checks a change made just before a process ends still reaches the file.
// Usage: defaults-write-and-end FILE KEY NUMBER
#include "core/UserDefaults.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    UserDefaults::useFile(args.at(1));
    UserDefaults::shared().setValue(args.at(2), args.at(3).toInt());
    return 0;
}
