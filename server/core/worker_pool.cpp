#include "core/worker_pool.hpp"

namespace quavel::server {

namespace {
// The job travels back with its finish, so whatever either holds is let go
// on the main context, never on a worker.
struct Delivery {
    WorkerPool::Job job;
    WorkerPool::Finish finish;
    std::shared_ptr<bool> alive;
};

gboolean runDelivery(gpointer data) {
    auto* delivery = static_cast<Delivery*>(data);
    if (*delivery->alive && delivery->finish) delivery->finish();
    return G_SOURCE_REMOVE;
}

void freeDelivery(gpointer data) { delete static_cast<Delivery*>(data); }
} // namespace

WorkerPool::WorkerPool(std::size_t threads, std::size_t maxWaiting)
    : maxWaiting_(maxWaiting), context_(g_main_context_ref_thread_default()) {
    for (std::size_t i = 0; i < (threads == 0 ? 1 : threads); ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
    g_main_context_unref(context_);
}

bool WorkerPool::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || waiting_.size() >= maxWaiting_) return false;
        waiting_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // A job reports its own failures through its finish step; anything
        // that still escapes must not take the thread down with it.
        Finish finish;
        try {
            finish = job();
        } catch (...) {}
        deliver(std::move(job), std::move(finish));
    }
}

void WorkerPool::deliver(Job job, Finish finish) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, runDelivery, new Delivery{std::move(job), std::move(finish), alive_}, freeDelivery);
    g_source_attach(source, context_);
    g_source_unref(source);
}

} // namespace quavel::server
