#include "platform/background_writes.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "platform/paths.h"

namespace platform {

struct write_job {
    std::string target;  // native and absolute, resolved when queued
    file_filler fill;
    write_ended ended;
    std::shared_ptr<background_write> handle;
    int flush_fd = -1;  // a flush of this descriptor instead of a write
};

class background_writer {
public:
    static background_writer& instance() {
        // Never destroyed: a write may still run while the program's statics go.
        static auto* writer = new background_writer;
        return *writer;
    }

    std::shared_ptr<const background_write> queue(write_job job) {
        auto handle = std::make_shared<background_write>();
        job.handle = handle;
        {
            std::lock_guard guard(lock_);
            for (auto it = waiting_.begin(); it != waiting_.end();) {
                if (it->target != job.target || job.flush_fd >= 0 || it->flush_fd >= 0) {
                    ++it;
                    continue;
                }
                it->handle->state_ = write_state::superseded;
                it = waiting_.erase(it);
            }
            waiting_.push_back(std::move(job));
            if (!started_) {
                std::thread([this] { run(); }).detach();
                started_ = true;
            }
        }
        changed_.notify_all();
        return handle;
    }

    std::shared_ptr<const background_write> unfinished(const std::string& target) {
        std::lock_guard guard(lock_);
        for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it)
            if (it->target == target) return it->handle;
        return running_ && running_target_ == target ? running_ : nullptr;
    }

    void finish(const std::string& target) {
        std::unique_lock held(lock_);
        changed_.wait(held, [&] { return !holds(target); });
    }

    write_state wait(const background_write& write) {
        std::unique_lock held(lock_);
        changed_.wait(held, [&] { return write.state_ != write_state::waiting; });
        return write.state_;
    }

    template <class Read>
    auto read(Read&& read) {
        std::lock_guard guard(lock_);
        return read();
    }

private:
    background_writer() {
        pthread_atfork([] { instance().lock_.lock(); }, [] { instance().lock_.unlock(); },
                       [] { instance().forget_after_fork(); });
    }

    bool holds(const std::string& target) const {
        if (running_ && (target.empty() || running_target_ == target)) return true;
        for (const write_job& job : waiting_)
            if (target.empty() || job.target == target) return true;
        return false;
    }

    // A forked child has no writer thread: the parent's writes stay the parent's.
    void forget_after_fork() {
        for (write_job& job : waiting_) job.handle->state_ = write_state::superseded;
        if (running_) running_->state_ = write_state::superseded;
        waiting_.clear();
        running_.reset();
        started_ = false;
        // The condition still counts the parent's waiting writer thread, which the child has
        // not: a notify would wait for it for ever. It is made anew, the old one left as it is
        // (destroying it would wait for that thread too).
        new (&changed_) std::condition_variable;
        lock_.unlock();
    }

    void run() {
        for (;;) {
            std::unique_lock held(lock_);
            changed_.wait(held, [this] { return !waiting_.empty(); });
            write_job job = std::move(waiting_.front());
            waiting_.pop_front();
            running_ = job.handle;
            running_target_ = job.target;
            held.unlock();

            if (job.flush_fd >= 0) {
                ::fdatasync(job.flush_fd);
                ::close(job.flush_fd);
                ended(job, write_state::written, {});
                continue;
            }
            pending_file out;
            const bool ok = out.open(job.target) && job.fill(out) && out.commit();
            const int error = errno;
            file_stamp stamp;
            const write_state state = ok && stamp_of(job.target, stamp) ? write_state::written : write_state::failed;
            errno = error;
            if (job.ended) job.ended(state);
            ended(job, state, stamp);
        }
    }

    void ended(const write_job& job, write_state state, const file_stamp& stamp) {
        {
            std::lock_guard guard(lock_);
            job.handle->state_ = state;
            job.handle->stamp_ = stamp;
            running_.reset();
            running_target_.clear();
        }
        changed_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<write_job> waiting_;
    std::shared_ptr<background_write> running_;
    std::string running_target_;
    bool started_ = false;
};

namespace {

// The file a path names now: the writer's thread comes to it later, maybe after the current
// folder changed. "" for a path that cannot be mapped.
std::string resolved(const std::string& path) {
    const std::string native = to_native(path);
    if (native.empty() || native[0] == '/') return native;
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(native, failed);
    return failed ? std::string() : full.string();
}

// A program that ends through its statics leaves no write half done.
struct writes_finished_at_exit {
    ~writes_finished_at_exit() { finish_background_writes(); }
};

// The writer, to queue a job on.
background_writer& writer() {
    static writes_finished_at_exit finished;
    return background_writer::instance();
}

}  // namespace

write_state background_write::state() const {
    return background_writer::instance().read([this] { return state_; });
}

write_state background_write::wait() const { return background_writer::instance().wait(*this); }

file_stamp background_write::stamp() const {
    return background_writer::instance().read([this] { return stamp_; });
}

std::shared_ptr<const background_write> write_in_background(const std::string& path, file_filler fill,
                                                            write_ended ended) {
    return writer().queue({resolved(path), std::move(fill), std::move(ended), nullptr});
}

std::shared_ptr<const background_write> unfinished_write(const std::string& path) {
    return background_writer::instance().unfinished(resolved(path));
}

void finish_background_writes(const std::string& path) {
    background_writer::instance().finish(path.empty() ? path : resolved(path));
}

void flush_in_background(int fd) {
    write_job job;
    job.flush_fd = fd;
    writer().queue(std::move(job));
}

}  // namespace platform
