#pragma once
// The HTTP client: fetches the body of one URL into a file. open() connects and negotiates
// on the calling thread, trying four request forms until one answers with a 2xx code;
// step() copies the body to the file on the worker thread.
//
// A download is complete only when the whole body arrived as the head frames it: exactly
// "Content-Length" bytes, every chunk of a chunked body (decoded), or an orderly end of an
// unframed one. A head with a length that is not a plain number, or a transfer coding other
// than chunked, fails the download; so does a body past the size limit or a transfer still
// running at the deadline. The body goes to a temporary file beside the
// target that is renamed into place when complete; an incomplete download leaves no file
// of the target's name (an older one included). A URL's user and password are never sent
// nor written to the log. Redirections are not followed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/worker_thread.h"

namespace orvix {

struct url;

// Bounds of one download.
struct download_limits {
    std::uint64_t max_body = UINT64_MAX;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

class http_download : public worker_thread {
public:
    http_download();
    ~http_download() override;

    // `file` is a Windows-form path (or a native absolute one), mapped through to_native.
    // Throws "cannot connect to " + url + ": " + the system's cause, "cannot find resouce " + path or
    // "cannot open output file " + file (the url without its user part).
    virtual void open(const std::string& url, const std::string& file);
    // True once the body was copied completely and the file is in place.
    bool done() const;
    // Set before open.
    void set_limits(const download_limits& limits) { limits_ = limits; }

protected:
    void step() override;
    void interrupt() override;

private:
    struct transfer;
    void negotiate(transfer& t, const url& address, const std::string& shown);

    mutable std::mutex mutex_;            // guards transfer_ against interrupt()
    std::shared_ptr<transfer> transfer_;  // the worker keeps its own reference while copying
    std::string file_name_;
    download_limits limits_;
};

// Runs one download to its end: false when it could not be started or did not complete.
bool download_file(const std::string& url, const std::string& file, const download_limits& limits = {});

// Removes what a download into `file` that was cut off (a killed run) left beside it.
void remove_unfinished_download(const std::string& file);

}  // namespace orvix
