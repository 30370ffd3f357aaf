#pragma once

#include <functional>

// Work that no window waits for, yet that the process lets end before it exits: releasing a
// session's core runtime (its threads, its library), the end of a copy that was asked to stop,
// removing a file of gigabytes. Each piece runs on a thread of its own; the end of main() (and
// of every test program) waits for them all, while the application's objects they may still
// report to are alive.
namespace BackgroundWork {

// Runs `work` on a thread of its own; on the calling thread when no thread can be had.
void start(std::function<void()> work);

// Blocks until every piece started so far, and every piece those start, has ended.
void waitForAll();

} // namespace BackgroundWork
