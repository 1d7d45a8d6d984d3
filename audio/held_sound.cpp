/*
 * Builds sounds from pieces, each a range of a shared in-memory sample vector or of a file
 * reopened through a sound_file callback. part and append copy piece pointers, so sounds share
 * files and held vectors; hold reads one span into a fresh vector and splices it in. held_reader
 * plays a sound's pieces in order, and frame_cursor walks any source forward block by block.
 * raw_sound_file serves headerless 16-bit sample files as sources.
 */
#include "audio/held_sound.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace technik {
namespace {

constexpr std::size_t block_frames = 4096;

// Raw interleaved 16-bit samples read from a file.
class raw_source : public audio_source {
public:
    raw_source(std::FILE* file, int rate, int channels, std::int64_t frames) : file_(file) {
        rate_ = rate;
        channels_ = channels;
        length_ = frames;
    }
    ~raw_source() override { std::fclose(file_); }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        // The element size is one frame, so fread counts whole frames and leaves out a partial
        // frame at the end.
        return std::fread(out, sizeof(std::int16_t) * static_cast<std::size_t>(channels_), frames, file_);
    }
    bool seek(std::int64_t frame) override {
        // The byte offset is frame times channels times 2; seeking to length_, the end, is
        // allowed.
        return frame >= 0 && frame <= length_ &&
               fseeko(file_, static_cast<off_t>(frame * channels_ * 2), SEEK_SET) == 0;
    }

private:
    std::FILE* file_;
};

}  // namespace

// The pieces one after the other, each file opened once and moved to where a piece begins.
class held_reader : public audio_source {
public:
    // Each held piece's -1 count is fixed to its size now, so later changes through held() do not
    // alter the length or frames this reader plays.
    held_reader(const held_sound& sound, int rate) : pieces_(sound.pieces_), channels_of_(sound.channels_) {
        rate_ = rate;
        channels_ = sound.channels_;
        for (auto& p : pieces_) {
            p.count = sound.count_of(p);
            length_ += p.count;
        }
    }
    bool open() {
        for (const auto& p : pieces_) {
            // Held pieces have no file; pieces sharing one sound_file (through part or append)
            // share one decoder here.
            if (!p.file || opened_.contains(p.file.get())) continue;
            auto file = (*p.file)();
            // One file of another width makes the whole reader fail.
            if (!file || file->channels() != channels_of_) return false;
            opened_.emplace(p.file.get(), std::move(file));
        }
        return true;
    }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        std::size_t got = 0;
        while (got < frames && piece_ < pieces_.size()) {
            const auto& p = pieces_[piece_];
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(p.count - within_, frames - got));
            std::size_t n = want;
            if (p.held) {
                std::copy_n(p.held->data() + (p.from + within_) * channels_, n * channels_, out + got * channels_);
            } else {
                audio_source& file = *opened_.at(p.file.get());
                // Seeks once, where a piece begins; within a piece reads go on from where the last
                // one stopped, since one decoder may serve several pieces.
                if (within_ == 0 && !file.seek(p.from)) return got;
                n = file.read(out + got * channels_, want);
                if (n == 0) return got;  // the file ends short of its head
            }
            got += n;
            within_ += static_cast<std::int64_t>(n);
            // A finished piece moves the reader to the next one.
            if (within_ == p.count) ++piece_, within_ = 0;
        }
        return got;
    }
    // The reader plays only from its start; seeking always fails.
    bool seek(std::int64_t) override { return false; }

private:
    std::vector<held_sound::piece> pieces_;
    int channels_of_;
    std::unordered_map<const sound_file*, std::unique_ptr<audio_source>> opened_;
    std::size_t piece_ = 0;
    std::int64_t within_ = 0;
};

held_sound::held_sound(std::vector<std::int16_t> values, int channels) : channels_(channels) {
    // Empty values give no piece; the count of -1 lets the piece follow the vector's size.
    if (!values.empty())
        pieces_.push_back({nullptr, std::make_shared<std::vector<std::int16_t>>(std::move(values)), 0, -1});
}

held_sound::held_sound(const sound_file& file, int channels, std::int64_t from, std::int64_t count)
    : channels_(channels) {
    if (count > 0) pieces_.push_back({std::make_shared<const sound_file>(file), nullptr, from, count});
}

bool held_sound::open(const std::string& path) {
    // Each call of the callback opens a fresh decoder of the path.
    const sound_file file = [path] { return open_audio(path); };
    // A probe decoder gives the width and length and is then dropped; reading opens fresh ones.
    const auto source = file();
    if (!source || source->channels() <= 0) return false;
    *this = held_sound(file, source->channels(), 0, source->length_frames());
    channels_ = source->channels();
    return true;
}

std::int64_t held_sound::frames() const {
    // frames_ is -1 after any change and is recounted then.
    if (frames_ >= 0) return frames_;
    frames_ = 0;
    for (const piece& p : pieces_) frames_ += count_of(p);
    return frames_;
}

held_sound held_sound::part(std::int64_t from, std::int64_t to) const {
    held_sound out;
    out.channels_ = channels_;
    std::int64_t at = 0;
    // Pieces overlapping [from, to) are clipped, with fixed counts: with pieces of 100 and 50
    // frames, part(80, 120) gives the first piece's frames 80 to 100 and the second's 0 to 20.
    for (const piece& p : pieces_) {
        const std::int64_t count = count_of(p), first = std::max(from, at), last = std::min(to, at + count);
        if (first < last) out.pieces_.push_back({p.file, p.held, p.from + first - at, last - first});
        at += count;
    }
    return out;
}

void held_sound::append(const held_sound& more) {
    frames_ = -1;
    for (const piece& p : more.pieces_) pieces_.push_back({p.file, p.held, p.from, more.count_of(p)});
}

bool held_sound::read_piece(const piece& p, std::int64_t from, std::int64_t count,
                            std::vector<std::int16_t>& out) const {
    const auto width = static_cast<std::ptrdiff_t>(channels_);
    if (p.held) {
        const auto begin = p.held->begin() + (p.from + from) * width;
        out.insert(out.end(), begin, begin + count * width);
        return true;
    }
    // A file piece opens a fresh decoder and seeks; short reads loop until `count` frames arrive
    // or read returns 0, which yields false.
    const auto file = (*p.file)();
    if (!file || file->channels() != channels_ || !file->seek(p.from + from)) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(count * width));
    std::int64_t got = 0;
    for (std::size_t n; got < count && (n = file->read(out.data() + at + got * width,
                                                       static_cast<std::size_t>(count - got))) > 0;)
        got += static_cast<std::int64_t>(n);
    return got == count;
}

bool held_sound::hold(std::int64_t from, std::int64_t to) {
    from = std::clamp<std::int64_t>(from, 0, frames());
    to = std::clamp<std::int64_t>(to, from, frames());
    // Each piece cut where the span begins and ends; what lies within it read into one.
    auto values = std::make_shared<std::vector<std::int16_t>>();
    values->reserve(static_cast<std::size_t>((to - from) * channels_));
    std::vector<piece> pieces;
    std::int64_t at = 0;
    for (const piece& p : pieces_) {
        const std::int64_t count = count_of(p);
        // lo and hi bound the span's frames within this piece.
        const std::int64_t lo = std::clamp<std::int64_t>(from - at, 0, count);
        const std::int64_t hi = std::clamp<std::int64_t>(to - at, 0, count);
        if (lo > 0) pieces.push_back({p.file, p.held, p.from, lo});
        // A failing read returns before pieces_ is replaced, so the sound stays as it was.
        if (hi > lo && !read_piece(p, lo, hi - lo, *values)) return false;
        // The held piece where the span ends.
        if (from < to && at < to && to <= at + count) pieces.push_back({nullptr, values, 0, -1});
        if (hi < count) pieces.push_back({p.file, p.held, p.from + hi, count - hi});
        at += count;
    }
    pieces_ = std::move(pieces);
    frames_ = -1;
    // The held piece's -1 count means that resizing this vector through held() resizes the sound.
    held_values_ = std::move(values);
    held_from_ = from;
    return true;
}

std::vector<std::int16_t>& held_sound::held() {
    // The caller may resize the vector, so the cached count is stale.
    frames_ = -1;
    return *held_values_;
}

std::vector<std::int16_t> held_sound::values() const {
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(frames() * channels_));
    for (const piece& p : pieces_)
        if (!read_piece(p, 0, count_of(p), out)) return {};
    return out;
}

std::unique_ptr<audio_source> held_sound::reader(int rate) const {
    auto reader = std::make_unique<held_reader>(*this, rate);
    if (!reader->open()) return nullptr;
    return reader;
}

frame_cursor::frame_cursor(std::unique_ptr<audio_source> source)
    : source_(std::move(source)),
      width_(source_ ? static_cast<std::size_t>(source_->channels()) : 1),
      block_(block_frames * width_) {}

const std::int16_t* frame_cursor::at(std::int64_t frame) {
    if (frame < 0 || !source_) return nullptr;
    // Blocks are read forward until the frame lies in [base_, base_ + count_): with 4096-frame
    // blocks, a first at(5000) reads two blocks and returns offset 904 in the second.
    while (frame >= base_ + count_) {
        // Past the end nothing is read again.
        if (ended_) return nullptr;
        base_ += count_;
        count_ = static_cast<std::int64_t>(source_->read(block_.data(), block_frames));
        // An empty read marks the end.
        ended_ = count_ == 0;
    }
    return block_.data() + static_cast<std::size_t>(frame - base_) * width_;
}

sound_file raw_sound_file(const std::string& path, int rate, int channels) {
    // Each call opens the file anew, with its own position.
    return [path, rate, channels]() -> std::unique_ptr<audio_source> {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return nullptr;
        if (fseeko(file, 0, SEEK_END) != 0) {
            std::fclose(file);
            return nullptr;
        }
        // The length is the file size over one frame's bytes; a partial trailing frame is ignored.
        const std::int64_t frames = static_cast<std::int64_t>(ftello(file)) / (2 * channels);
        std::rewind(file);
        return std::make_unique<raw_source>(file, rate, channels, frames);
    };
}

}  // namespace technik
