/*
 * Reads a song's tags from a WAV file (its LIST/INFO and "id3 " chunks) or from an MP3 file
 * (through mpg123), and writes 16-bit sound out as a WAV or MP3 file that carries those tags. Both
 * writers write through pending_file, whose stream goes to a temporary that commit() puts in place
 * at the end of finish(). wave_writer writes a header with zero sizes, streams the samples,
 * appends the tag chunks after them, then rewrites the header with the real sizes. mp3_writer sets
 * lame up and writes the ID3v2 head in its constructor, encodes on each write, and on finish
 * flushes, appends ID3v1 and writes the LAME tag over the first encoded frame.
 */
#include "audio/audio_writer.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "audio/mp3_encoder.h"
#include "platform/file_system.h"

namespace technik {
namespace {

// Low byte first: value 0x1234 with bytes 2 puts 0x34, then 0x12.
void put_le(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Little-endian: the loop starts from at[3] so at[0] ends lowest; bytes 10 00 00 00 give 16.
std::uint32_t get_le32(const char* at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i]);
    return v;
}

// The INFO entries we carry, by their chunk ids.
constexpr std::array<std::pair<const char*, std::string song_tags::*>, 7> info_fields{{
    {"INAM", &song_tags::title},
    {"IART", &song_tags::artist},
    {"IPRD", &song_tags::album},
    {"ICRD", &song_tags::year},
    {"ICMT", &song_tags::comment},
    {"IGNR", &song_tags::genre},
    {"ITRK", &song_tags::track},
}};

// A LIST chunk larger than this is no tag list we carry.
constexpr std::uint32_t max_list_bytes = 1 << 20;

// `list` begins with "INFO", so entries start at 4; each is a 4-byte id, a 4-byte size, the text,
// and a pad byte when the size is odd. A later entry with the same id overwrites an earlier one.
void read_info_list(const std::string& list, song_tags& tags) {
    for (std::size_t at = 4; at + 8 <= list.size();) {
        const std::uint32_t size = get_le32(list.data() + at + 4);
        // Written as a subtraction so a huge size cannot overflow; the loop condition keeps
        // list.size() - at - 8 from going below zero.
        if (size > list.size() - at - 8) break;
        std::string text = list.substr(at + 8, size);
        text.resize(std::strlen(text.c_str()));  // up to its terminating zero
        for (const auto& [id, field] : info_fields)
            if (list.compare(at, 4, id) == 0) tags.*field = text;
        at += 8 + size + (size & 1);
    }
}

// Tags with a cover picture stay well below this; a larger "tag" is a broken file's size.
constexpr std::uint32_t max_id3_bytes = 16 << 20;

// Both spellings of the chunk id are taken.
bool is_id3_chunk(const char* id) { return std::memcmp(id, "id3 ", 4) == 0 || std::memcmp(id, "ID3 ", 4) == 0; }

// The first LIST/INFO chunk of a RIFF/WAVE file, and its ID3v2 tag.
bool read_wave_tags(std::ifstream& in, song_tags& tags) {
    char head[12];
    if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    bool listed = false;
    for (char chunk[8]; in.read(chunk, 8);) {
        const std::uint32_t size = get_le32(chunk + 4);
        // Only the first LIST that is INFO is kept: a LIST of another kind is read and dropped,
        // and `listed` stays false for a later one.
        const bool list = std::memcmp(chunk, "LIST", 4) == 0 && !listed && size >= 4 && size <= max_list_bytes;
        // The empty check keeps only the first ID3 chunk whose body starts with "ID3".
        const bool id3 = is_id3_chunk(chunk) && tags.id3v2.empty() && size <= max_id3_bytes;
        if (list || id3) {
            std::string body(size, '\0');
            if (!in.read(body.data(), size)) break;
            if (list && body.compare(0, 4, "INFO") == 0) {
                read_info_list(body, tags);
                listed = true;
            }
            if (id3 && body.compare(0, 3, "ID3") == 0) tags.id3v2 = body;
            // RIFF chunks with an odd size are followed by one pad byte that the size does not
            // count.
            if (size & 1) in.seekg(1, std::ios::cur);
        } else {
            // A seek past the end makes the next 8-byte read fail, which ends the loop.
            in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
        }
    }
    return true;
}

// Each byte of 0x80 and above becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9. Stops at the first
// zero or after `length` bytes.
std::string from_latin1(const char* text, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length && text[i]; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();  // ID3v1 pads with blanks
    return out;
}

// Empty for a null or unfilled string.
std::string text_of(const mpg123_string* s) { return s && s->p && s->fill > 0 ? std::string(s->p) : std::string(); }

// ID3v2 fields are taken first; ID3v1 fields only when the tags are still empty after that, and
// ID3v1 gives no genre or track here. The raw ID3v2 bytes are read by their own call, also when
// mpg123 could not open the file.
void read_mp3_tags(const std::string& path, song_tags& tags) {
    int error = 0;
    mpg123_handle* h = mpg123_new(nullptr, &error);
    if (!h) return;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    // The scan reaches the ID3v1 tag at the end.
    if (mpg123_open(h, path.c_str()) == MPG123_OK && mpg123_scan(h) == MPG123_OK && mpg123_id3(h, &v1, &v2) == MPG123_OK) {
        if (v2) {
            tags.title = text_of(v2->title);
            tags.artist = text_of(v2->artist);
            tags.album = text_of(v2->album);
            tags.year = text_of(v2->year);
            tags.comment = text_of(v2->comment);
            tags.genre = text_of(v2->genre);
        }
        if (v1 && tags.empty()) {
            tags.title = from_latin1(v1->title, sizeof v1->title);
            tags.artist = from_latin1(v1->artist, sizeof v1->artist);
            tags.album = from_latin1(v1->album, sizeof v1->album);
            tags.year = from_latin1(v1->year, sizeof v1->year);
            tags.comment = from_latin1(v1->comment, sizeof v1->comment);
        }
    }
    mpg123_close(h);
    mpg123_delete(h);
    tags.id3v2 = read_id3v2_tag(path);
}

// Id, little-endian size, body and pad: a 5-byte body gives size 5 and a 14-byte chunk.
std::string chunk_of(const char* id, const std::string& body) {
    std::string chunk = id;
    const auto size = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) chunk += static_cast<char>((size >> (8 * i)) & 0xFF);
    chunk += body;
    if (size & 1) chunk += '\0';
    return chunk;
}

// The LIST/INFO chunk and the "id3 " chunk for the tags; empty without tags.
std::string tag_chunks(const song_tags& tags) {
    std::string body = "INFO";
    for (const auto& [id, field] : info_fields) {
        const std::string& text = tags.*field;
        if (text.empty()) continue;
        const auto size = static_cast<std::uint32_t>(text.size() + 1);
        body += id;
        for (int i = 0; i < 4; ++i) body += static_cast<char>((size >> (8 * i)) & 0xFF);
        body += text;
        body += '\0';
        if (size & 1) body += '\0';
    }
    // A body of only "INFO" means no field had text, so no LIST chunk is written.
    const std::string list = body.size() == 4 ? std::string() : chunk_of("LIST", body);
    return tags.id3v2.empty() ? list : list + chunk_of("id3 ", tags.id3v2);
}

// UTF-8 as Latin-1, when every character fits.
bool to_latin1(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

// UTF-8 as zero-ended UTF-16 with a byte order mark, as the encoder's tag calls want it.
std::vector<unsigned short> to_utf16(const std::string& text) {
    std::vector<unsigned short> out{0xFEFF};
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The lead byte keeps 5, 4 or 3 bits for 1, 2 or 3 continuation bytes (masks 0x1F, 0x0F,
        // 0x07).
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
        i += 1 + extra;
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<unsigned short>(0xD800 | (code >> 10)));
            out.push_back(static_cast<unsigned short>(0xDC00 | (code & 0x3FF)));
        } else {
            out.push_back(static_cast<unsigned short>(code));
        }
    }
    out.push_back(0);
    return out;
}

// Text that Latin-1 holds goes to both ID3 versions; other text to ID3v2 only.
void set_id3_text(lame_global_flags* lame, void (*latin1)(lame_t, const char*), const char* frame,
                  const std::string& text) {
    // Latin-1 text goes through the encoder's plain setter; other text is set as a UTF-16 frame
    // under `frame`.
    if (text.empty()) return;
    std::string narrow;
    if (to_latin1(text, narrow)) latin1(lame, narrow.c_str());
    else id3tag_set_textinfo_utf16(lame, frame, to_utf16(text).data());
}

void set_id3_tags(lame_global_flags* lame, const song_tags& tags) {
    // A kept ID3v2 tag is written by write_id3v2 itself, so lame is held to ID3v1 to keep the tag
    // from being written twice. Comment and genre are set only when Latin-1 holds them; the track
    // goes in as given.
    id3tag_init(lame);
    // A whole ID3v2 tag of the source is written as it is; the encoder adds only ID3v1.
    if (tags.id3v2.empty())
        id3tag_add_v2(lame);
    else
        id3tag_v1_only(lame);
    set_id3_text(lame, id3tag_set_title, "TIT2", tags.title);
    set_id3_text(lame, id3tag_set_artist, "TPE1", tags.artist);
    set_id3_text(lame, id3tag_set_album, "TALB", tags.album);
    set_id3_text(lame, id3tag_set_year, "TYER", tags.year);
    std::string narrow;
    if (!tags.comment.empty() && to_latin1(tags.comment, narrow)) id3tag_set_comment(lame, narrow.c_str());
    if (!tags.genre.empty() && to_latin1(tags.genre, narrow)) id3tag_set_genre(lame, narrow.c_str());
    if (!tags.track.empty()) id3tag_set_track(lame, tags.track.c_str());
}

// Without a bitrate, 128 kbps. MPEG-1 is assumed when the target rate is unset or at least 32000.
// An average rate is clamped to 8..320 (8..160 below 32000); a constant rate with a known target
// rate becomes what standard_layer3_kbps gives; VBR quality is clamped to 0..9.
void set_bitrate(lame_global_flags* lame, const mp3_settings& settings) {
    const int kbps = settings.bitrate > 0 ? settings.bitrate : 128;
    const bool mpeg1 = settings.rate == 0 || settings.rate >= 32000;
    mp3_rate rate{settings.kind, kbps, std::clamp(settings.vbr_quality, 0, 9)};
    if (rate.kind == mp3_rate_kind::average) {
        rate.kbps = std::clamp(kbps, 8, mpeg1 ? 320 : 160);
    } else if (rate.kind == mp3_rate_kind::constant && settings.rate > 0) {
        rate.kbps = standard_layer3_kbps(mpeg1, kbps);
        if (rate.kbps == 0) {
            // Above every rate a header names: a free-format song stays one.
            lame_set_free_format(lame, 1);
            rate.kbps = std::min(kbps, mpeg1 ? 640 : 320);
        }
    }
    set_lame_rate(lame, rate);
}

// A file put in place whole, written through a stream.
class pending_file {
    // Declared before `out`, so it is built before the stream and destroyed after it.
    platform::pending_file place_;  // made before the stream, gone after it

public:
    // When the temporary cannot be made, `out` stays unopened and the writers' ok() is false.
    explicit pending_file(const std::string& target) {
        if (place_.open(target)) out.open(place_.temporary(), std::ios::binary);
    }
    // The stream's state is checked after close, so a failed final flush keeps the file from being
    // put in place.
    bool commit() {
        out.close();
        return out && place_.commit();
    }
    std::ofstream out;
};

class wave_writer : public audio_writer {
public:
    wave_writer(const std::string& path, int rate, int channels, const song_tags& tags)
        : file_(path), rate_(rate), channels_(channels), info_(tag_chunks(tags)) {
        // A header with zero sizes, so the samples begin at byte 44; finish() writes it again with
        // the real sizes.
        header(0, 0);
    }
    bool ok() { return static_cast<bool>(file_.out); }
    bool write(const std::int16_t* samples, std::size_t frames) override {
        // Two bytes a sample: 1000 stereo frames are 4000 bytes.
        const std::size_t bytes = frames * channels_ * 2;
        file_.out.write(reinterpret_cast<const char*>(samples), static_cast<std::streamsize>(bytes));
        data_ += bytes;
        return static_cast<bool>(file_.out);
    }
    bool finish() override {
        // Too large for the header's 32-bit sizes: false, and the file is not put in place.
        if (data_ + info_.size() > 0xFFFFFFF0u) return false;  // a RIFF file cannot say more
        // The tags follow the samples, so the samples still begin at byte 44.
        if (data_ & 1) file_.out.put('\0');
        // The tag chunks follow the pad byte that an odd data chunk needs.
        file_.out.write(info_.data(), static_cast<std::streamsize>(info_.size()));
        file_.out.seekp(0);
        // The tag size counts that pad byte: 4001 data bytes with 14 bytes of tags give a RIFF
        // size of 36 + 4001 + 15.
        header(static_cast<std::uint32_t>(data_), static_cast<std::uint32_t>(info_.size() + (data_ & 1)));
        return file_.commit();
    }

private:
    // A 16-bit PCM header: for 44100 Hz stereo the byte rate is 44100 * 2 * 2 = 176400 and each
    // frame takes 4 bytes.
    void header(std::uint32_t data, std::uint32_t tags) {
        std::ofstream& o = file_.out;
        o.write("RIFF", 4);
        put_le(o, 36 + data + tags, 4);
        o.write("WAVEfmt ", 8);
        put_le(o, 16, 4);
        put_le(o, 1, 2);
        put_le(o, static_cast<std::uint32_t>(channels_), 2);
        put_le(o, static_cast<std::uint32_t>(rate_), 4);
        put_le(o, static_cast<std::uint32_t>(rate_ * channels_ * 2), 4);
        put_le(o, static_cast<std::uint32_t>(channels_ * 2), 2);
        put_le(o, 16, 2);
        o.write("data", 4);
        put_le(o, data, 4);
    }
    pending_file file_;
    int rate_, channels_;
    std::string info_;
    std::uint64_t data_ = 0;
};

class mp3_writer : public audio_writer {
public:
    mp3_writer(const std::string& path, int rate, int channels, const mp3_settings& settings, const song_tags& tags)
        : file_(path), channels_(channels) {
        lame_ = lame_init();
        // Without an encoder ready_ stays false, so make_mp3_writer gives null.
        if (!lame_) return;
        lame_set_in_samplerate(lame_, rate);
        lame_set_num_channels(lame_, channels);
        // A mode that maps to NOT_SET leaves lame's own choice.
        if (const MPEG_mode mode = lame_mode(mp3_mode_named(settings.mode), channels); mode != NOT_SET)
            lame_set_mode(lame_, mode);
        if (settings.rate > 0) lame_set_out_samplerate(lame_, settings.rate);
        set_bitrate(lame_, settings);
        // lame's default quality, as its command line encodes; its best one takes far longer.
        lame_set_quality(lame_, settings.fast ? 7 : 3);
        // The tags are written here, and the LAME tag (the delay and padding a gapless
        // decoder drops) over the encoder's first frame once the length is known.
        lame_set_write_id3tag_automatic(lame_, 0);
        lame_set_bWriteVbrTag(lame_, 1);
        if (!tags.empty()) set_id3_tags(lame_, tags);
        // Ready only when lame accepts the settings and the tag head is written.
        ready_ = lame_init_params(lame_) >= 0 && write_id3v2(tags.id3v2);
    }
    ~mp3_writer() override {
        if (lame_) lame_close(lame_);
    }
    bool ok() { return ready_ && static_cast<bool>(file_.out); }
    bool write(const std::int16_t* samples, std::size_t frames) override {
        // Both buffers are kept from call to call: a job hands over a few thousand frames at
        // a time, thousands of times.
        const std::size_t room = frames * 5 / 4 + 7200;  // the encoder's worst case
        // The buffer only grows, so it is sized once for the largest call.
        if (out_.size() < room) out_.resize(room);
        copy_.assign(samples, samples + frames * channels_);  // the encoder wants it writable
        // Mono hands the same buffer as both channels; a negative result is lame's error, and
        // nothing is written then.
        const int n = channels_ == 1
                          ? lame_encode_buffer(lame_, copy_.data(), copy_.data(), static_cast<int>(frames), out_.data(),
                                               static_cast<int>(room))
                          : lame_encode_buffer_interleaved(lame_, copy_.data(), static_cast<int>(frames), out_.data(),
                                                           static_cast<int>(room));
        if (n < 0) return false;
        file_.out.write(reinterpret_cast<const char*>(out_.data()), n);
        return static_cast<bool>(file_.out);
    }
    bool finish() override {
        // A buffer of the same worst-case margin that write() adds.
        unsigned char out[7200];
        const int n = lame_encode_flush(lame_, out, sizeof out);
        if (n < 0) return false;
        file_.out.write(reinterpret_cast<const char*>(out), n);
        const std::size_t v1 = lame_get_id3v1_tag(lame_, out, sizeof out);
        if (v1 > 0 && v1 <= sizeof out) file_.out.write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(v1));
        // The LAME tag replaces the frame lame put first in the stream, at lametag_at_, once the
        // length is known.
        const std::size_t frame = lame_get_lametag_frame(lame_, out, sizeof out);
        if (frame > 0 && frame <= sizeof out) {
            file_.out.seekp(lametag_at_);
            file_.out.write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(frame));
        }
        return file_.commit();
    }

private:
    // The kept tag goes first, then lame's own ID3v2, which is empty (size 0) when set_id3_tags
    // held lame to ID3v1 or no tags were set. The call with a null buffer asks for the size only.
    bool write_id3v2(const std::string& kept) {
        file_.out.write(kept.data(), static_cast<std::streamsize>(kept.size()));
        const std::size_t size = lame_get_id3v2_tag(lame_, nullptr, 0);
        if (size > 0) {
            std::vector<unsigned char> tag(size);
            if (lame_get_id3v2_tag(lame_, tag.data(), size) != size) return false;
            file_.out.write(reinterpret_cast<const char*>(tag.data()), static_cast<std::streamsize>(size));
        }
        // The encoded frames, and so the frame the LAME tag replaces, begin here.
        lametag_at_ = file_.out.tellp();
        return static_cast<bool>(file_.out);
    }

    pending_file file_;
    int channels_;
    std::vector<unsigned char> out_;
    std::vector<std::int16_t> copy_;
    lame_global_flags* lame_ = nullptr;
    std::streampos lametag_at_ = 0;
    bool ready_ = false;
};

}  // namespace

// Settings that encode again in the song's own mode, rate, kind of bitrate and quality.
mp3_settings mp3_settings_like(const mp3_format& song, bool fast) {
    mp3_settings settings;
    settings.fast = fast;
    settings.mode = std::string(mp3_mode_name(song.mode));
    settings.rate = song.rate;
    settings.kind = song.bit_rate.kind;
    settings.bitrate = song.bit_rate.kbps;
    settings.vbr_quality = song.bit_rate.quality;
    return settings;
}

// WAV tags when the file is RIFF/WAVE, else MP3 tags; a file that cannot be opened gives empty
// tags.
song_tags read_song_tags(const std::string& native_path) {
    song_tags tags;
    std::ifstream in(native_path, std::ios::binary);
    if (in && !read_wave_tags(in, tags)) read_mp3_tags(native_path, tags);
    return tags;
}

// Null when the target's temporary file could not be opened.
std::unique_ptr<audio_writer> make_wave_writer(const std::string& native_path, int rate, int channels,
                                               const song_tags& tags) {
    auto w = std::make_unique<wave_writer>(native_path, rate, channels, tags);
    return w->ok() ? std::move(w) : nullptr;
}

// Null when the encoder, its settings, the tag head or the file failed.
std::unique_ptr<audio_writer> make_mp3_writer(const std::string& native_path, int rate, int channels,
                                              const mp3_settings& settings, const song_tags& tags) {
    auto w = std::make_unique<mp3_writer>(native_path, rate, channels, settings, tags);
    return w->ok() ? std::move(w) : nullptr;
}

}  // namespace technik
