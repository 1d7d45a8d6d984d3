#include "core/http_download.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "core/http_body.h"
#include "core/http_head.h"
#include "core/log_line.h"
#include "core/socket_stream.h"
#include "core/url.h"
#include "platform/paths.h"

namespace orvix {

// Everything the copy needs. The worker holds its own reference, so a worker left behind
// by a stop time-out never uses freed streams.
struct http_download::transfer {
    std::mutex mutex;  // guards input (against interrupt) and cancelled
    std::unique_ptr<socket_istream> input;
    std::unique_ptr<socket_ostream> output;
    std::unique_ptr<std::ofstream> file;
    std::string file_name;
    std::string temp_name;
    http_head head;  // of the successful attempt
    std::uint64_t max_body = UINT64_MAX;
    std::atomic<bool> done{false};
    bool cancelled = false;  // the owner has gone: the file must not be put in place

    void release() {
        std::lock_guard lock(mutex);
        file.reset();
        input.reset();
        output.reset();
    }
};

namespace {

struct attempt {
    const char* version;
    bool whole_url;
    const char* line;
};

// The request forms, in the order they are tried.
const attempt attempts[] = {
    {"1.0", true, "HTTP 1.0 proxy responce code "},
    {"1.0", false, "HTTP 1.0 responce code "},
    {"1.1", false, "HTTP 1.1 responce code "},
    {"1.1", true, "HTTP 1.1 proxy responce code "},
};

std::string header(const socket_ostream& out, const std::string& name) {
    auto found = out.response_headers.find(name);
    return found == out.response_headers.end() ? "" : found->second;
}

std::string temp_name_of(const std::string& file) { return file + ".download"; }

}  // namespace

http_download::http_download() { set_interval(0); }

http_download::~http_download() {
    stop();
    std::shared_ptr<transfer> t;
    {
        std::lock_guard lock(mutex_);
        t = std::move(transfer_);
    }
    bool complete = false;
    if (t) {
        std::lock_guard lock(t->mutex);
        t->cancelled = true;
        complete = t->done;
    }
    if (!complete && !file_name_.empty()) {
        std::remove(file_name_.c_str());
        std::remove(temp_name_of(file_name_).c_str());
    }
}

bool http_download::done() const {
    std::lock_guard lock(mutex_);
    return transfer_ && transfer_->done;
}

void http_download::interrupt() {
    std::lock_guard lock(mutex_);
    if (!transfer_) return;
    std::lock_guard inner(transfer_->mutex);
    if (transfer_->input) transfer_->input->interrupt();
}

void http_download::negotiate(transfer& t, const url& address, const std::string& shown) {
    for (std::size_t i = 0; i < std::size(attempts); ++i) {
        const attempt& a = attempts[i];
        {
            std::lock_guard lock(t.mutex);
            t.output.reset();
            t.input.reset();
        }
        try {
            auto input = std::make_unique<socket_istream>(address.host, address.port, limits_.deadline);
            auto output = std::make_unique<socket_ostream>(input->buffer());
            socket_ostream& out = *output;
            {
                std::lock_guard lock(t.mutex);
                t.input = std::move(input);
                t.output = std::move(output);
            }
            out.version = a.version;
            out.set_get(a.whole_url ? shown : address.path);
            out.send_request();
        } catch (const connect_failure& failure) {
            throw "cannot connect to " + shown + ": " + failure.cause;
        } catch (const std::string&) {
            throw "cannot connect to " + shown;
        }
        const socket_ostream& out = *t.output;
        log_line(a.line + out.status_code + " " + out.reason);
        log_line("");
        if (i == 0) {
            log_line("server : " + header(out, "server"));
            log_line("date   : " + header(out, "date"));
            log_line("type   : " + header(out, "content-type"));
            log_line("length : " + header(out, "content-length") + " bytes");
            log_line("");
        }
        if (!out.status_code.empty() && out.status_code[0] == '2') {
            t.head.status_code = out.status_code;
            t.head.headers = out.response_headers;
            return;
        }
    }
    throw "cannot find resouce " + address.path;
}

void http_download::open(const std::string& text, const std::string& file) {
    // The target (a Windows-form path) and the URL's parts.
    file_name_ = platform::to_native(file);
    url address;
    address.split(text);
    std::string shown = address.without_user();
    auto t = std::make_shared<transfer>();
    t->file_name = file_name_;
    t->temp_name = temp_name_of(file_name_);
    t->max_body = limits_.max_body;
    {
        std::lock_guard lock(mutex_);
        transfer_ = t;
    }
    // Connect and try the request forms.
    log_line("connect to " + shown);
    negotiate(*t, address, shown);
    // The file: written beside the target and renamed into place when complete.
    if (!file_name_.empty())
        t->file = std::make_unique<std::ofstream>(t->temp_name, std::ios::binary | std::ios::trunc);
    if (!t->file || !*t->file) {
        t->file.reset();
        throw "cannot open output file " + file;
    }
    // The copy runs on the worker thread.
    start();
}

void http_download::step() {
    auto stopper = make_stop_handle();
    std::shared_ptr<transfer> t;
    {
        std::lock_guard lock(mutex_);
        t = transfer_;
    }
    // Nothing to copy.
    if (!t || !t->input || !t->output || !t->file) {
        stopper.request_stop();
        return;
    }
    // Copy the body in reads of at most 4096 bytes, as the head frames it.
    log_line("start download ");
    std::vector<char> buffer(4096);
    socket_istream& in = *t->input;
    std::ofstream& out = *t->file;
    http_body body(*in.buffer(), t->head);
    std::uint64_t received = 0;
    bool failed = !body.acceptable();
    while (!failed) {
        const std::size_t n = body.read(buffer.data(), buffer.size());
        if (n == 0) break;
        received += n;
        out.write(buffer.data(), static_cast<std::streamsize>(n));
        failed = !out || received > t->max_body;
    }
    // An unframed body ends with the connection: only an orderly end completes it.
    const bool body_complete = body.complete() && (body.framed() || !in.broken());
    out.close();
    bool complete = !failed && body_complete && !out.fail();
    log_line("end download ");
    // Put the file in place, unless the owner has gone meanwhile.
    {
        std::lock_guard lock(t->mutex);
        if (complete && !t->cancelled && std::rename(t->temp_name.c_str(), t->file_name.c_str()) == 0)
            t->done = true;
        else
            std::remove(t->temp_name.c_str());
    }
    // Release everything and end the thread.
    t->release();
    stopper.request_stop();
}

void remove_unfinished_download(const std::string& file) {
    std::remove(temp_name_of(platform::to_native(file)).c_str());
}

bool download_file(const std::string& text, const std::string& file, const download_limits& limits) {
    url address;
    address.split(text);
    log_line("start downloading " + address.without_user());
    http_download download;
    download.set_limits(limits);
    try {
        download.open(text, file);
    } catch (const std::string& failure) {
        log_line(failure);
        return false;
    }
    log_line("wait for download start");
    log_line("wait for download end");
    while (!download.is_stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log_line("wait for download complete");
    bool complete = download.done();
    log_line(complete ? "download complete" : "download failed");
    return complete;
}

}  // namespace orvix
