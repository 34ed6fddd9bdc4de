// The threads that run requests: a pool that starts another thread whenever
// work arrives and no worker is free, up to a cap, and ends a worker that has
// waited for work for its idle time, so the threads of a burst go again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

class WorkerPool {
public:
    WorkerPool(size_t maxThreads, std::chrono::milliseconds idleTime);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `job` on a worker; past the cap it waits for one. After shutdown()
    // the job runs at once on the calling thread.
    void post(std::function<void()> job);
    // Runs the queued work to its end, then joins every thread.
    void shutdown();

private:
    using Threads = std::list<std::thread>;
    void work(Threads::iterator self);
    // Takes the threads that have ended, to be joined outside the lock.
    Threads takeEnded();

    const size_t max_;
    const std::chrono::milliseconds idleTime_;
    std::mutex mu_;
    std::condition_variable wake_, allEnded_;
    std::deque<std::function<void()>> jobs_;
    Threads live_, ended_;
    size_t idle_ = 0;
    bool stopping_ = false;
};
