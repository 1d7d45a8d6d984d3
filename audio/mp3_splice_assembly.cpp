#include "audio/mp3_splice_assembly.h"

#include <algorithm>
#include <string>

#include "audio/id3v2_length.h"
#include "audio/mp3_crc.h"
#include "audio/mp3_header.h"

namespace technik {
namespace {

class assembly {
public:
    assembly(const mp3_previous_version& song, const mp3_save_plan& plan, const mp3_encoding& encoding,
             const mp3_fitting& fit)
        : song_(song), old_(song.frames), bytes_(song.bytes), plan_(plan), encoding_(encoding), fit_(fit) {}
    new_version assemble() const;
    new_version with_new_length(new_version v) const;

private:
    byte_string new_areas() const;
    void put_new_frames(byte_string& out, const byte_string& areas, std::vector<std::size_t>& offsets,
                        std::ptrdiff_t from_audio) const;
    std::size_t standard_info(byte_string& out) const;
    void update_tag(new_version& v, std::size_t info_size, const std::vector<std::size_t>& offsets) const;
    int tag_delay() const;
    std::uint16_t crc_of(std::span<const unsigned char> bytes, std::uint16_t crc) const;
    mp3_stream_change stream_change(const std::vector<std::span<const unsigned char>>& audio,
                                    const std::vector<std::size_t>& offsets) const;
    std::size_t copied_from() const { return static_cast<std::size_t>(plan_.copied_from()); }

    const mp3_previous_version& song_;
    const mp3_frames& old_;
    std::span<const unsigned char> bytes_;
    const mp3_save_plan& plan_;
    const mp3_encoding& encoding_;
    const mp3_fitting& fit_;
};

// The new frames' areas as one stream after the unused end of the copied ones before, each
// frame's data where the fitting put it and the bytes the copied frames after them borrow at
// its end.
byte_string assembly::new_areas() const {
    byte_string areas = gather(bytes_, fit_.lead);
    for (const mp3_frame& f : fit_.placed) areas.resize(areas.size() + static_cast<std::size_t>(f.area()));
    std::copy(fit_.kept.begin(), fit_.kept.end(), areas.end() - static_cast<std::ptrdiff_t>(fit_.kept.size()));
    for (std::size_t j = 0; j < fit_.starts.size(); ++j) {
        const byte_string& data = encoding_.data[lead_in + j];
        std::copy(data.begin(), data.end(), areas.begin() + fit_.lead_bytes + fit_.starts[j]);
    }
    return areas;
}

// Appends the new frames, each one's side information the encoder's with its place of data.
void assembly::put_new_frames(byte_string& out, const byte_string& areas, std::vector<std::size_t>& offsets,
                              std::ptrdiff_t from_audio) const {
    auto area_at = static_cast<std::size_t>(fit_.lead_bytes);
    for (std::size_t j = 0; j < fit_.starts.size(); ++j) {
        const mp3_frame& f = fit_.placed[j];
        const auto frame = encoding_.frames.bytes.begin() + static_cast<std::ptrdiff_t>(f.offset);
        const std::size_t header_at = out.size();
        offsets.push_back(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(header_at) + from_audio));
        out.insert(out.end(), frame, frame + f.main_at);
        put_mp3_header(f.header, out.data() + header_at);
        set_main_data_begin(out.data() + header_at, f.header,
                            static_cast<int>(static_cast<std::int64_t>(area_at) - fit_.lead_bytes - fit_.starts[j]));
        put_mp3_frame_crc(out.data() + header_at, f);
        const auto area = areas.begin() + static_cast<std::ptrdiff_t>(area_at);
        out.insert(out.end(), area, area + f.area());
        area_at += static_cast<std::size_t>(f.area());
    }
}

// A free-format song whose first frames are new: its Info frame (at the end of `out`) takes
// their standard rate, so that a decoder that sizes a free-format frame by the next one
// finds that next one of its kind. The frame's new size.
std::size_t assembly::standard_info(byte_string& out) const {
    const mp3_frame& info = *old_.info;
    if (plan_.from != 0 || !info.header.free_format) return static_cast<std::size_t>(info.size());
    std::optional<mp3_header> header;
    for (int index = 1; index <= 14 && (!header || header->kbps != song_.bit_rate.kbps); ++index)
        header = with_bit_rate_index(info.header, index);
    mp3_frame frame = info;
    frame.header = *header;
    out.resize(info.offset + static_cast<std::size_t>(frame.size()), 0);
    put_mp3_header(frame.header, out.data() + info.offset);
    put_mp3_frame_crc(out.data() + info.offset, frame);
    return static_cast<std::size_t>(frame.size());
}

// The encoder delay LAME's tag says: the new one where the decoder heeds the tag, else as it
// was (a decoder that found the song shorter than the tag says heeded none of it).
int assembly::tag_delay() const {
    const mp3_splice_facts& f = plan_.facts;
    return f.gapless ? static_cast<int>(plan_.new_delay - f.skew - decoder_delay) : song_.tag->delay;
}

new_version assembly::assemble() const {
    const mp3_frames& o = old_;
    const auto at = [&](std::size_t offset) { return bytes_.begin() + static_cast<std::ptrdiff_t>(offset); };
    const auto from = static_cast<std::size_t>(plan_.from);
    const std::size_t after = plan_.to_end() ? o.end : o.audio[copied_from()].offset;
    // A cut to the end may keep every frame, the padding alone leaving out its sound.
    const std::size_t old_begin = o.audio.front().offset,
                      edit_at = from < o.audio.size() ? o.audio[from].offset : o.end;
    const std::size_t head_end = o.info ? o.info->offset + static_cast<std::size_t>(o.info->size()) : old_begin;
    // The copied frames before the new ones whose unused room these fill, in memory.
    std::size_t local = edit_at;
    for (const auto& piece : fit_.lead) local = std::min(local, piece.first);
    local = std::max(local, head_end);
    new_version v;
    v.head.assign(bytes_.begin(), at(head_end));
    v.middle = bytes_.subspan(head_end, local - head_end);
    v.around.assign(at(local), at(edit_at));
    const byte_string areas = new_areas();
    pieces lead = fit_.lead;
    for (auto& piece : lead) piece.first -= local;
    scatter(v.around, lead, byte_string(areas.begin(), areas.begin() + fit_.lead_bytes));
    const std::size_t info_size = o.info ? standard_info(v.head) : 0;
    // A free-format Info frame made anew ends the head (as the first frames are new).
    if (o.info && info_size != static_cast<std::size_t>(o.info->size())) v.middle = {};
    const std::size_t audio_begin = o.info ? o.info->offset + info_size : old_begin;
    std::vector<std::size_t> offsets;  // of the audio frames, from the first one
    for (std::size_t k = 0; k < from; ++k) offsets.push_back(o.audio[k].offset - old_begin);
    const auto around_at = static_cast<std::ptrdiff_t>(v.head.size() + v.middle.size());
    put_new_frames(v.around, areas, offsets, around_at - static_cast<std::ptrdiff_t>(audio_begin));
    const std::size_t copied_at = v.head.size() + v.middle.size() + v.around.size();
    for (std::size_t k = plan_.to_end() ? o.audio.size() : copied_from(); k < o.audio.size(); ++k)
        offsets.push_back(o.audio[k].offset - after + copied_at - audio_begin);
    v.tail = bytes_.subspan(after);
    if (o.info) update_tag(v, info_size, offsets);
    return v;
}

// The Xing, Info or VBRI tag in the head of `v` (its frame `info_size` bytes) made true of the
// audio frames at `offsets`.
void assembly::update_tag(new_version& v, std::size_t info_size, const std::vector<std::size_t>& offsets) const {
    const mp3_frames& o = old_;
    // The new audio frames: all after the head, but the tags after the last one.
    const std::size_t tags_after = bytes_.size() - o.end;
    const std::vector<std::span<const unsigned char>> audio{v.middle, v.around,
                                                            v.tail.first(v.tail.size() - tags_after)};
    const auto frame = std::span(v.head).subspan(o.info->offset, info_size);
    if (song_.tag) update_mp3_info_tag(frame, *song_.tag, stream_change(audio, offsets));
    if (song_.vbri) update_mp3_vbri_tag(frame, *song_.vbri, stream_change(audio, offsets));
}

// `v` with its ID3v2 tags saying the new length, when the edit changed it.
new_version assembly::with_new_length(new_version v) const {
    const mp3_splice_facts& f = plan_.facts;
    if (f.length == f.old_length) return v;
    byte_string& head = v.head;
    const std::size_t end = id3v2_tags_end(head);
    if (end == 0) return v;
    const std::string tags = with_song_length(
        std::string(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(end)), f.length * 1000 / f.rate);
    head.erase(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(end));
    head.insert(head.begin(), tags.begin(), tags.end());
    return v;
}

// LAME's CRC of `bytes` on from `crc`: a part of the previous version read a block at a time.
std::uint16_t assembly::crc_of(std::span<const unsigned char> bytes, std::uint16_t crc) const {
    const bool mapped = !bytes.empty() && bytes.data() >= bytes_.data() && bytes.data() < bytes_.data() + bytes_.size();
    if (!mapped) return lame_crc16(bytes, crc);
    const auto from = static_cast<std::size_t>(bytes.data() - bytes_.data());
    each_block(song_.mapping, from, from + bytes.size(), [&](std::span<const unsigned char> block) {
        crc = lame_crc16(block, crc);
        return true;
    });
    return crc;
}

// How the audio frames after the tag's frame changed, for the tag.
mp3_stream_change assembly::stream_change(const std::vector<std::span<const unsigned char>>& audio,
                                          const std::vector<std::size_t>& offsets) const {
    const mp3_frames& o = old_;
    const auto& tag = song_.tag;
    const std::size_t old_begin = o.audio.front().offset;
    // The music CRCs, when the tag has them, counted here a block at a time.
    std::optional<std::uint16_t> crc_before, crc_after;
    if (tag && tag->lame_at >= 0) {
        crc_before = crc_of(bytes_.subspan(old_begin, o.end - old_begin), 0);
        crc_after = 0;
        for (const auto& part : audio) crc_after = crc_of(part, *crc_after);
    }
    return {bytes_.subspan(old_begin, o.end - old_begin),
            audio,
            offsets,
            bytes_.subspan(o.info->offset, static_cast<std::size_t>(o.info->size())),
            plan_.frames - static_cast<std::int64_t>(o.audio.size()),
            tag ? tag_delay() : 0,
            tag ? (plan_.facts.gapless ? plan_.padding : tag->padding) : 0,
            crc_before,
            crc_after};
}

}  // namespace

new_version assembled(const mp3_previous_version& song, const mp3_save_plan& plan, const mp3_encoding& encoding,
                      const mp3_fitting& fit) {
    const assembly a(song, plan, encoding, fit);
    return a.with_new_length(a.assemble());
}

}  // namespace technik
