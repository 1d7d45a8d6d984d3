#include "audio/held_sound.h"

#include <algorithm>
#include <utility>

namespace technik {
namespace {

constexpr std::size_t block_frames = 4096;

// Pieces of a held sound one after the other: a span of its file, or its held frames.
class held_reader : public audio_source {
public:
    struct piece {
        std::int64_t file_from = 0, count = 0;
        const std::int16_t* held = nullptr;
    };
    held_reader(std::unique_ptr<audio_source> file, std::vector<piece> pieces, int rate, int channels)
        : file_(std::move(file)), pieces_(std::move(pieces)) {
        rate_ = rate;
        channels_ = channels;
        for (const piece& p : pieces_) length_ += p.count;
    }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        std::size_t got = 0;
        while (got < frames && piece_ < pieces_.size()) {
            const piece& p = pieces_[piece_];
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(p.count - within_, frames - got));
            std::size_t n = want;
            if (p.held) {
                std::copy_n(p.held + within_ * channels_, n * channels_, out + got * channels_);
            } else {
                if (within_ == 0 && !file_->seek(p.file_from)) return got;
                n = file_->read(out + got * channels_, want);
                if (n == 0) return got;  // the file ends short of its head
            }
            got += n;
            within_ += static_cast<std::int64_t>(n);
            if (within_ == p.count) ++piece_, within_ = 0;
        }
        return got;
    }
    bool seek(std::int64_t) override { return false; }

private:
    std::unique_ptr<audio_source> file_;
    std::vector<piece> pieces_;
    std::size_t piece_ = 0;
    std::int64_t within_ = 0;
};

}  // namespace

held_sound::held_sound(std::vector<std::int16_t> values, int channels)
    : channels_(channels), held_(std::move(values)) {}

bool held_sound::open(const std::string& path) {
    const auto file = open_audio(path);
    if (!file || file->channels() <= 0) return false;
    path_ = path;
    channels_ = file->channels();
    file_frames_ = file->length_frames();
    held_.clear();
    from_ = file_end_ = 0;
    return true;
}

bool held_sound::read_file(std::int64_t from, std::int64_t count, std::vector<std::int16_t>& out) const {
    out.resize(static_cast<std::size_t>(count * channels_));
    if (count == 0) return true;
    const auto file = open_audio(path_);
    if (!file || file->channels() != channels_ || !file->seek(from)) return false;
    std::int64_t got = 0;
    for (std::size_t n;
         got < count && (n = file->read(out.data() + got * channels_, static_cast<std::size_t>(count - got))) > 0;)
        got += static_cast<std::int64_t>(n);
    return got == count;
}

bool held_sound::hold(std::int64_t from, std::int64_t to) {
    from = std::clamp<std::int64_t>(from, 0, frames());
    to = std::clamp<std::int64_t>(to, from, frames());
    if (from >= to) return true;
    if (held_.empty() && from_ == file_end_) {
        // Nothing held: the frames are the file's.
        if (!read_file(from, to - from, held_)) return false;
        from_ = from;
        file_end_ = to;
        return true;
    }
    std::vector<std::int16_t> more;
    if (from < from_) {
        if (!read_file(from, from_ - from, more)) return false;
        held_.insert(held_.begin(), more.begin(), more.end());
        from_ = from;
    }
    if (const std::int64_t end = from_ + held_frames(); to > end) {
        if (!read_file(file_end_, to - end, more)) return false;
        held_.insert(held_.end(), more.begin(), more.end());
        file_end_ += to - end;
    }
    return true;
}

std::vector<std::int16_t> held_sound::release() {
    if (!path_.empty()) hold(0, frames());
    return std::move(held_);
}

std::unique_ptr<audio_source> held_sound::reader(int rate) const {
    std::vector<held_reader::piece> pieces{
        {0, from_, nullptr}, {0, held_frames(), held_.data()}, {file_end_, file_frames_ - file_end_, nullptr}};
    std::erase_if(pieces, [](const held_reader::piece& p) { return p.count <= 0; });
    std::unique_ptr<audio_source> file;
    if (!path_.empty()) {
        file = open_audio(path_);
        if (!file || file->channels() != channels_) return nullptr;
    }
    return std::make_unique<held_reader>(std::move(file), std::move(pieces), rate, channels_);
}

frame_cursor::frame_cursor(std::unique_ptr<audio_source> source)
    : source_(std::move(source)),
      width_(source_ ? static_cast<std::size_t>(source_->channels()) : 1),
      block_(block_frames * width_) {}

const std::int16_t* frame_cursor::at(std::int64_t frame) {
    if (frame < 0 || !source_) return nullptr;
    while (frame >= base_ + count_) {
        base_ += count_;
        count_ = static_cast<std::int64_t>(source_->read(block_.data(), block_frames));
        if (count_ == 0) return nullptr;
    }
    return block_.data() + static_cast<std::size_t>(frame - base_) * width_;
}

}  // namespace technik
