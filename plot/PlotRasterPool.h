#pragma once

#include <functional>

// Qt's raster engine splits wide fills across QThreadPool::globalInstance() unless it already
// runs on one of that pool's threads. On images the size of a plot pane the hand-offs cost
// more than the drawing itself (an axes layer of five value axes: about 3 ms split, 1 ms
// drawn on one pool thread), so the plot's layer images are drawn on pool threads.
namespace PlotRasterPool {

// The plot's layer images are most of the pool's work, and two threads keep five live panes
// at the core's frame rate: handing the jobs to two busy threads costs less than waking up to
// one thread per core for each. Lowers the pool's thread count to that; the program's setup
// calls it once.
void limitThreads();

// Runs `job` on a pool thread, queued when every thread is busy.
void start(std::function<void()> job);

// Runs `job` on a free pool thread and waits for it; runs it on the calling thread when no
// thread is free at once or the caller is a pool thread already.
void runAndWait(const std::function<void()>& job);

} // namespace PlotRasterPool
