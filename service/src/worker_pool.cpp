#include "worker_pool.h"

WorkerPool::WorkerPool(size_t maxThreads, std::chrono::milliseconds idleTime)
    : max_(maxThreads), idleTime_(idleTime) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::post(std::function<void()> job) {
    Threads ended;
    {
        std::unique_lock<std::mutex> lock(mu_);
        if (stopping_) {
            lock.unlock();
            job();
            return;
        }
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size() && live_.size() < max_) {
            // The new thread waits for the lock before it looks at its own
            // entry, so the entry holds the thread by then.
            live_.emplace_back();
            const auto self = std::prev(live_.end());
            *self = std::thread([this, self] { work(self); });
        } else {
            wake_.notify_one();
        }
        ended = takeEnded();
    }
    for (std::thread& t : ended) t.join();
}

void WorkerPool::shutdown() {
    Threads ended;
    {
        std::unique_lock<std::mutex> lock(mu_);
        stopping_ = true;
        wake_.notify_all();
        allEnded_.wait(lock, [this] { return live_.empty(); });
        ended = takeEnded();
    }
    for (std::thread& t : ended) t.join();
}

WorkerPool::Threads WorkerPool::takeEnded() {
    Threads ended;
    ended.splice(ended.end(), ended_);
    return ended;
}

void WorkerPool::work(Threads::iterator self) {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        ++idle_;
        wake_.wait_for(lock, idleTime_, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) break;  // stopping, or idle for idleTime_
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job holds goes before the next wait
        lock.lock();
    }
    // Joined by the next post() or by shutdown(), which waits for every
    // thread to get here; the lock is the last thing this thread touches.
    ended_.splice(ended_.end(), live_, self);
    if (live_.empty()) allEnded_.notify_all();
}
