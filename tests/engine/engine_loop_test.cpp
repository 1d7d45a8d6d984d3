// The engine stand-in's job handling: the status text follows play, seek, pause and stop,
// and a CD track plays from a simulated drive or, read through libcdio, from a disc image.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/audio_source.h"
#include "companion/zun_kom.h"
#include "engine/technik/engine_loop.h"
#include "engine/technik/job_reader.h"
#include "platform/paths.h"
#include "tests/core/http_test_server.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/cd_image.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

technik::job make_job(int number, std::string verb, std::vector<std::string> parameters) {
    return {number, std::move(verb), std::move(parameters)};
}

// Field `index` of a status text.
std::string field_of(const std::string& text, std::size_t index) {
    // Splits on '\r' and keeps only pieces that a '\r' closes, so "a\rb\rc" gives the fields "a"
    // and "b"; any index past the last closed field returns an empty string rather than failing.
    std::vector<std::string> fields;
    std::string piece;
    for (char c : text) {
        if (c == '\r') fields.push_back(std::exchange(piece, {}));
        else piece += c;
    }
    return index < fields.size() ? fields[index] : "";
}

// Field `index` of the engine's status text.
std::string field(const technik::engine& e, std::size_t index) { return field_of(e.status_text(), index); }

// The status text as the program reads it.
std::string published() {
    // The buffer holds 6000 chars, and the returned string runs to the first null byte in it.
    std::vector<char> text(6000);
    KomGetString(text.data(), static_cast<int>(text.size()), 1);
    return text.data();
}

// Each test gets its own kernel scope and temporary folder; TearDown calls KomClose and resets the
// drives, so a drive set with set_drive or a published status does not carry into the next test.
class engine_loop : public ::testing::Test {
protected:
    void TearDown() override {
        KomClose();
        platform::reset_drives();
    }
    // One second of 8 kHz mono silence.
    std::string second_of_silence(const std::string& name) {
        // 16000 zero bytes at 16 bits are 8000 samples, one second at 8000 Hz, which is why the
        // tests expect a length field of 1000. The path is returned through from_native, in the
        // form the player sends.
        folder.write(name, wave_bytes(1, 1, 8000, 16, std::string(16000, '\0')));
        return platform::from_native((folder.path() / name).string());
    }
    kernel_scope kernel;
    temp_folder folder;
};

// Polls up to 2500 times with 2 ms sleeps, so at least about five seconds; the last call after the
// loop gives the result at the moment polling stops.
bool eventually(const std::function<bool()>& test) {
    for (int i = 0; i < 2500 && !test(); ++i) std::this_thread::sleep_for(2ms);
    return test();
}

// After a play, field 2 is the state, field 8 the job's number and field 10 the length in
// milliseconds.
TEST_F(engine_loop, the_status_follows_play_seek_pause_and_stop) {
    technik::engine e;
    const std::string song = second_of_silence("a.wav");
    e.handle(make_job(7, "play", {"file000", song}));
    EXPECT_EQ(field(e, 2), "play");
    EXPECT_EQ(field(e, 8), "7");
    EXPECT_EQ(field(e, 10), "1000");

    // A seek of 500 on a one-second song must bring field 4 to at least 500.
    e.handle(make_job(8, "seek", {"500", "dummy"}));
    // The song thread takes the seek on its next block, later on a busy machine.
    EXPECT_TRUE(eventually([&] { return std::stoi(field(e, 4)) >= 500; })) << e.status_text();
    // After pause, a 30 ms wait lets the song settle before field 6 is sampled; it must be
    // unchanged 60 ms later.
    e.handle(make_job(9, "pause", {}));
    std::this_thread::sleep_for(30ms);
    const std::string held = field(e, 6);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(field(e, 6), held);

    // After stop, field 4 is back to 0 and field 1 carries the stop job's number, 10.
    e.handle(make_job(10, "stop", {"dummy", "dummy"}));
    EXPECT_EQ(field(e, 2), "stop");
    EXPECT_EQ(field(e, 4), "0");
    EXPECT_EQ(field(e, 1), "10");
}

// The table puts track 1 at two seconds and the leadout at four, and Track01.wav is 32000 bytes,
// 16000 samples at 8 kHz, also two seconds: hence a length field of 2000.
TEST_F(engine_loop, a_cd_track_plays_from_a_simulated_drive_and_a_missing_one_ends_at_once) {
    folder.write("cd/toc.txt", "track 1 00:02:00\nleadout 00:04:00\n");
    folder.write("cd/Track01.wav", wave_bytes(1, 1, 8000, 16, std::string(32000, '\0')));
    ASSERT_TRUE(platform::set_drive({"E:", platform::drive_kind::cdrom, (folder.path() / "cd").string(), ""}));
    technik::engine e;
    e.handle(make_job(1, "play_audio_cd_digital", {"E", "1"}));
    EXPECT_EQ(field(e, 10), "2000");
    EXPECT_LT(std::stoi(field(e, 4)), 1000);
    // Track 5 is not in the table, so field 4 reads 1000 at once while the state stays play.
    e.handle(make_job(2, "play_audio_cd_analog", {"E", "5"}));
    EXPECT_EQ(field(e, 2), "play");
    EXPECT_EQ(field(e, 4), "1000");  // no such track: the song ends, the player asks for the next
}

// Reads the status through KomGetString instead of the engine's status_text. The "0" prefix keeps
// std::stoi from throwing on an empty field before anything is published.
TEST_F(engine_loop, a_song_publishes_its_moves_its_held_seek_and_its_end_without_the_job_loop) {
    technik::engine e;
    e.handle(make_job(3, "play", {"file000", second_of_silence("a.wav")}));
    EXPECT_TRUE(eventually([] { return std::stoi("0" + field_of(published(), 4)) > 0; })) << published();
    // A seek sent while paused must still publish its position of 900 with the state left at
    // pause; the second pause job resumes play, the song runs to 1000, and field 1 shows that
    // job's number, 6.
    e.handle(make_job(4, "pause", {}));
    e.handle(make_job(5, "seek", {"900", "dummy"}));
    EXPECT_TRUE(eventually([] { return std::stoi("0" + field_of(published(), 4)) >= 900; })) << published();
    EXPECT_EQ(field_of(published(), 2), "pause");
    e.handle(make_job(6, "pause", {}));
    EXPECT_TRUE(eventually([] { return field_of(published(), 4) == "1000"; })) << published();
    EXPECT_EQ(field_of(published(), 1), "6");
}

TEST_F(engine_loop, a_radio_job_plays_its_stream_and_a_station_that_cannot_be_reached_is_named) {
    // Silent MP3 frames, sent over and over as a radio server does.
    const std::string frames =
        read_file(std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/fuzz/mp3_input_corpus/silent_frames.mp3");
    // The reply opens with an "ICY 200 OK" head and then repeats the frames, so the stream does
    // not end during the test.
    http_reply reply;
    reply.bytes = "ICY 200 OK\r\n\r\n" + frames;
    reply.repeat = frames;
    http_test_server radio({reply});
    technik::engine e;
    // The value as the skin's button gave it, blanks around it included.
    e.handle(make_job(4, "play_radio", {" " + radio.url("/live") + " ", "dummy"}));
    // Exactly one request must reach the server, even though the address carries blanks around it.
    EXPECT_TRUE(eventually([&] { return radio.requests().size() == 1; }));
    EXPECT_TRUE(eventually([&] { return std::stoi("0" + field(e, 6)) > 100; })) << e.status_text();
    EXPECT_EQ(field(e, 2), "play");
    EXPECT_EQ(field(e, 8), "4");

    // Port 1 on the loopback address is expected to refuse; field 14 then holds the failing job's
    // number, field 15 the error text and field 16 the address as given.
    const std::string closed = "http://127.0.0.1:1/live";
    e.handle(make_job(5, "play_radio", {closed, "dummy"}));
    EXPECT_TRUE(eventually([&] { return field(e, 15) == "connect:Connection refused:127.0.0.1:1"; }))
        << e.status_text();
    EXPECT_EQ(field(e, 14), "5");
    EXPECT_EQ(field(e, 16), closed);
    e.handle(make_job(6, "stop", {"dummy", "dummy"}));
}

// The toc gives each track two seconds, but each wav is 88200 bytes, 22050 stereo 16-bit frames,
// half a second; the grabbed files are expected near 500 ms, the length of the wav files.
TEST_F(engine_loop, long_jobs_grab_encode_decode_and_burn_and_report_their_end) {
    folder.write("cd/toc.txt", "track 1 00:02:00\ntrack 2 00:04:00\nleadout 00:06:00\n");
    folder.write("cd/Track01.wav", wave_bytes(1, 2, 44100, 16, std::string(44100 * 4 / 2, '\0')));
    folder.write("cd/Track02.wav", wave_bytes(1, 2, 44100, 16, std::string(44100 * 4 / 2, '\0')));
    ASSERT_TRUE(platform::set_drive({"E:", platform::drive_kind::cdrom, (folder.path() / "cd").string(), ""}));
    auto at = [&](const char* name) { return platform::from_native((folder.path() / name).string()); };
    technik::engine e;
    // A long job counts as finished when field 2 names its verb and field 4 reaches 1000.
    auto finished = [&](const char* word) {
        return eventually([&] { return field(e, 2) == word && field(e, 4) == "1000"; });
    };

    e.handle(make_job(1, "grabmp3", {"speed", "128", "quality", "1", "encoder", "0", "file000", "Track01.cda", "drive",
                                     "e", "file001", at("one.mp3"), "file002", "Track02.cda", "drive", "e", "file003",
                                     at("two.mp3")}));
    ASSERT_TRUE(finished("grab"));
    for (const char* f : {"one.mp3", "two.mp3"}) EXPECT_NEAR(technik::audio_length_ms((folder.path() / f).string()), 500, 120) << f;

    e.handle(make_job(2, "decode", {"file000", at("one.mp3"), "file001", at("one.wav")}));
    ASSERT_TRUE(finished("decode"));
    EXPECT_NEAR(technik::audio_length_ms((folder.path() / "one.wav").string()), 500, 120);

    // The second pair names a source that does not exist: three.mp3 must still be written, no.mp3
    // must not, and the job still finishes.
    e.handle(make_job(3, "encode", {"speed", "64", "quality", "0", "encoder", "1", "file000", at("cd/Track02.wav"),
                                    "file001", at("three.mp3"), "file002", at("missing.wav"), "file003", at("no.mp3")}));
    ASSERT_TRUE(finished("encode"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "three.mp3"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "no.mp3"));

    folder.write("burn.lst", at("one.wav") + "\r\n" + at("three.mp3") + "\r\n");
    e.handle(make_job(4, "burnaudio", {"speed", "max", "simulation", "0", "onthefly", "0", "copies", "1", "title",
                                       "AUDIOCD", "list", at("burn.lst")}));
    ASSERT_TRUE(finished("burnaudio"));
    EXPECT_EQ(field(e, 12), "0");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "burnaudio.img"));

    // The list names a file that does not exist; the burn finishes with field 12 at "11" and
    // writes no image, where the audio burn above ended with "0" and an image.
    folder.write("burn.lst", at("gone.wav") + "\n");
    e.handle(make_job(5, "burniso", {"speed", "max", "size", "1", "list", at("burn.lst")}));
    ASSERT_TRUE(finished("burniso"));
    EXPECT_EQ(field(e, 12), "11");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "burniso.img"));
}

// The frames of track 2 of the image below that the player played last, taken from the sample
// ring it feeds: each must be the track's next frame, found from the first one's value.
void expect_ring_holds_track_two(std::int64_t count) {
    const auto* ring = static_cast<const unsigned char*>(KomGetPointer());
    ASSERT_NE(ring, nullptr);
    const std::int64_t width = KomGetBreite() / 4;
    std::uint32_t offset;
    std::memcpy(&offset, ring - 4, 4);
    auto frame_sample = [&](std::int64_t back, int channel) {
        // The double modulo keeps the index within 0..width-1 when back exceeds the write
        // position: with width 1000, offset/4 at 5 and back 10, (-5 % 1000 + 1000) % 1000 is 995.
        // back 1 is the frame written last.
        const std::int64_t at = ((offset / 4 - back) % width + width) % width;
        std::int16_t v;
        std::memcpy(&v, ring + 4 * at + 2 * channel, 2);
        return v;
    };
    // Looks within track 2's first 22050 frames for the value of the oldest checked frame, then
    // requires every later frame, oldest to newest in both channels, to follow it in order.
    std::int64_t first = -1;
    for (std::int64_t f = 0; f < 22050 && first < 0; ++f)
        if (cd_image_sample(2, f, 0) == frame_sample(count, 0)) first = f;
    ASSERT_GE(first, 0) << "not a sample of track 2";
    for (std::int64_t k = 0; k < count; ++k)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(frame_sample(count - k, c), cd_image_expected(2, 22050, first + k, c)) << k;
}

// The image's tracks are built by write_cd_image; track 2 is expected as 38 sectors of 588 frames,
// 22344 frames, shown as 506 ms after integer division.
TEST_F(engine_loop, a_track_of_a_disc_image_plays_and_is_grabbed_sample_for_sample) {
    const auto cue = write_cd_image(folder.path(), "disc", {44100, 22050}, "Our Disc");
    ASSERT_TRUE(platform::set_drive({"E:", platform::drive_kind::cdrom, cue.string(), ""}));
    // The volume is set to 100 before play, and the ring's samples are then compared with the
    // track's own values.
    SetVol(100);
    technik::engine e;
    e.handle(make_job(1, "play_audio_cd_digital", {"E", "2"}));
    EXPECT_EQ(field(e, 2), "play");
    EXPECT_EQ(field(e, 10), std::to_string(38 * 588 * 1000 / 44100));
    // About 150 ms of play followed by a pause and a 60 ms settle leave the last 2000 frames in
    // the ring for the check.
    std::this_thread::sleep_for(150ms);
    e.handle(make_job(2, "pause", {}));
    std::this_thread::sleep_for(60ms);
    expect_ring_holds_track_two(2000);
    e.handle(make_job(3, "stop", {"dummy", "dummy"}));

    // The grab must give exactly 22344 frames, each equal in both channels to the track's expected
    // samples.
    const std::string target = platform::from_native((folder.path() / "two.wav").string());
    e.handle(make_job(4, "grabwav", {"speed", "128", "quality", "1", "encoder", "0", "file000", "Track02.cda", "drive",
                                     "e", "file001", target}));
    ASSERT_TRUE(eventually([&] { return field(e, 2) == "grab" && field(e, 4) == "1000"; }));
    auto grabbed = technik::open_audio((folder.path() / "two.wav").string());
    ASSERT_NE(grabbed, nullptr);
    ASSERT_EQ(grabbed->length_frames(), 38 * 588);
    std::vector<std::int16_t> samples(2 * 38 * 588);
    ASSERT_EQ(grabbed->read(samples.data(), 38 * 588), 38u * 588u);
    for (std::int64_t f = 0; f < 38 * 588; ++f)
        for (int c = 0; c < 2; ++c) ASSERT_EQ(samples[2 * f + c], cd_image_expected(2, 22050, f, c)) << f;
}

TEST_F(engine_loop, the_editor_s_saved_file_takes_the_engine_s_effects_and_the_state_ends) {
    std::string loud;
    // 8000 mono samples, one second: 80 click samples, then silence. The length argument 2 keeps
    // the "\0\0" bytes, which a plain C-string constructor would stop at.
    for (int i = 0; i < 8000; ++i) loud += std::string(i < 80 ? "\x10\x27" : "\0\0", 2);  // a click, then silence
    folder.write("edit.wav", wave_bytes(1, 1, 8000, 16, loud));
    const std::string path = platform::from_native((folder.path() / "edit.wav").string());
    technik::engine e;
    // The reverb effect is set first and then applied to the same file; the size must stay 44
    // header bytes plus the data, and the data from byte 400 on must no longer be silence.
    e.handle(make_job(1, "audio", {"Reverb", "4"}));
    e.handle(make_job(2, "fx_to_wav", {path, "dummy"}));
    ASSERT_TRUE(eventually([&] { return field(e, 2) == "stop"; }));
    const std::string saved = read_file(folder.path() / "edit.wav");
    ASSERT_EQ(saved.size(), 44 + loud.size());
    EXPECT_NE(saved.substr(44 + 400), loud.substr(400));  // the reverb's tail after the click
}

TEST_F(engine_loop, a_stop_cancels_a_long_job_and_leaves_no_half_file) {
    // 44100 * 4 * 60 bytes are a minute of 16-bit stereo, long enough that the stop arrives before
    // the encode can end.
    folder.write("long.wav", wave_bytes(1, 2, 44100, 16, std::string(44100 * 4 * 60, '\0')));
    const std::string target = platform::from_native((folder.path() / "long.mp3").string());
    technik::engine e;
    e.handle(make_job(1, "encode", {"speed", "128", "quality", "0", "encoder", "1", "file000",
                                    platform::from_native((folder.path() / "long.wav").string()), "file001", target}));
    EXPECT_EQ(field(e, 2), "encode");
    // Both files are checked right after the stop job returns, so nothing, not even the .part
    // file, may remain by then.
    e.handle(make_job(2, "stop", {}));
    EXPECT_EQ(field(e, 2), "stop");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "long.mp3"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "long.mp3.part"));
}

// An encode's "pasted" line names frame spans; any other text names none, and so do more
// spans than a job may carry: the save then treats no frame as pasted.
TEST(job_reader, frame_spans_are_read_whole_or_not_at_all) {
    using spans = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Builds most_frame_spans + 1 spans, "0-1 2-3 ...", one over the limit, so the whole line must
    // read as none.
    std::string many;
    for (std::size_t k = 0; k <= technik::most_frame_spans; ++k)
        many += (k ? " " : "") + std::to_string(2 * k) + "-" + std::to_string(2 * k + 1);
    const struct {
        const char* name;
        std::string text;
        spans read;
    } rows[] = {
        {"none", "", {}},
        {"two", "100-200 200-4000", {{100, 200}, {200, 4000}}},
        {"empty span", "100-100", {}},
        {"out of order", "300-400 100-200", {}},
        {"overlapping", "100-300 200-400", {}},
        {"negative", "-5-10", {}},
        {"trailing blank", "100-200 ", {}},
        {"two blanks", "100-200  300-400", {}},
        {"other character", "100-200;300-400", {}},
        {"beyond any song", "1-99999999999999999999", {}},
        {"too many", many, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(technik::parse_frame_spans(row.text), row.read);
    }
    // Erasing from the last blank drops the last span, leaving exactly most_frame_spans, which
    // must all be read.
    many.erase(many.rfind(' '));
    EXPECT_EQ(technik::parse_frame_spans(many).size(), technik::most_frame_spans);
}

}  // namespace
}  // namespace orvix::test
