// The library through its C functions, as the program uses it.
#include "animation/animation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "animation/animation_state.h"
#include "animation/record.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "tests/animation/avi_file.h"
#include "tests/animation/sound_ring.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

namespace hl = platform::headless;
using namespace platform;

// State shared between the fixture and the plain-function callbacks the library calls. SetUp
// resets all of it.
sound_ring* the_ring = nullptr;
int blocks_left = 0;
int sound_calls = 0;
int play_time_ms = 0;

// Handed to the library in SetUp, so the library reads this fixture's ring and clock.
void* ring_pointer() { return the_ring->ring(); }
int ring_width() { return sound_ring::width; }
int play_time() { return play_time_ms; }
// One block of 1/25 s per call, as the engine's export feed gives it.
// A late feed brings nothing on every other call (its block comes with the next one), and
// a silent one never brings any while it says to go on.
bool late_feed = false, silent_feed = false;
// Returns 1 while the feed goes on and 0 once it has ended. sound_calls counts every call, empty
// or not.
int next_block() {
    ++sound_calls;
    if (silent_feed) return 1;
    // With a late feed, calls 1, 3, 5 and so on bring nothing.
    if (late_feed && sound_calls % 2 == 1) return 1;
    if (blocks_left <= 0) return 0;
    --blocks_left;
    // Left at +20000 and right at -20000, so the channels can be told apart.
    the_ring->push(sound_ring::block(1764, 20000, -20000));
    return 1;
}

lresult plain_proc(window_handle h, unsigned m, wparam w, lparam l) { return default_window_proc(h, m, w, l); }

class animation_library : public ::testing::Test {
protected:
    // The headless platform must be active. Platform and library state are both reset before the
    // callbacks are pointed at this test's ring.
    void SetUp() override {
        ASSERT_TRUE(hl::active());
        hl::reset();
        animation::reset_state();
        the_ring = &ring;
        blocks_left = 0;
        sound_calls = 0;
        late_feed = silent_feed = false;
        play_time_ms = 0;
        animationSetSoundPointerCallback(&ring_pointer);
        animationSetSoundSizeCallback(&ring_width);
        animationSetGetPlayTimeCallback(&play_time);
        animationSetNextSoundDataCallback(&next_block);
    }
    void TearDown() override {
        animation::reset_state();
        hl::reset();
    }
    window_handle window(int w, int h) {
        // The static makes the class be registered once for all tests in the process.
        static bool registered = register_class({"plain", 0, plain_proc, 0, 0});
        (void)registered;
        const auto handle = create_window(0, "plain", "vis", ws::popup | ws::visible, 0, 0, w, h, 0);
        // Runs the messages from creation before the window is used.
        hl::run_pending();
        return handle;
    }
    static int lit_pixels(const hl::pixels& p) {
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) n += p.pixel(x, y) != 0;
        return n;
    }

    sound_ring ring;
    temp_folder folder;
    // Declared after folder so it is built from the folder's path. Relative files such as
    // "records/..." then land in the temporary folder.
    working_directory cwd{folder.path()};
};

TEST_F(animation_library, keys_are_reported_once_and_program_settings_not_at_all) {
    // A negative result means nothing has changed since the last ask.
    EXPECT_LT(animationIsStateChanged(), 0);
    // Registers table 'r' so that the 'r' key selects it.
    animationAddColorTable("FF0000", 'r');
    animationSetKey('7');
    animationSetKey('r');
    animationSetKey('E');
    EXPECT_GE(animationIsStateChanged(), 0);
    // Each change is reported once; the next ask gives -1.
    EXPECT_EQ(animationIsMotionChanged(), 7);
    EXPECT_EQ(animationIsMotionChanged(), -1);
    EXPECT_EQ(animationIsColorChanged(), 'r');
    EXPECT_EQ(animationIsStyleChanged(), 2);
    EXPECT_LT(animationIsStateChanged(), 0);
    // The same key again changes nothing.
    animationSetKey('7');
    EXPECT_LT(animationIsStateChanged(), 0);
    // Values set by the program are not reported as changes. A fade of -5 is stored as 0.
    animationSetPace(80);
    animationSetFade(-5);
    EXPECT_LT(animationIsStateChanged(), 0);
    EXPECT_EQ(animation::state().now.l.pace, 80);
    EXPECT_EQ(animation::state().now.l.fade, 0);
    animationSetKey('-');
    // '-' lowers the pace by 10, from 80 to 70.
    EXPECT_EQ(animationIsPaceChanged(), 70);
    animationSetKey('s');
    animationSetKey('a');
    EXPECT_EQ(animationIsStereoscopeChanged(), 1);
    EXPECT_EQ(animationIsAutoChanged(), 1);
}

TEST_F(animation_library, running_library_draws_the_sound_into_the_window_on_its_timer) {
    const auto w = window(100, 60);
    animationSetWindow(w);
    animationSetDimension(0, 0, 100, 60);
    animationAddColorTable("000000 FFFFFF", 'g');
    animationSetKey('g');
    ring.push(sound_ring::block(2048, 16000, 16000));
    // Sound in the ring and a colour table are not enough: nothing is drawn before animationStart.
    hl::run_for(200);
    EXPECT_EQ(lit_pixels(hl::read_window(w)), 0) << "nothing is drawn before the start";
    animationStart();
    EXPECT_EQ(animationIsRunning(), 1);
    hl::run_for(200);
    EXPECT_GT(lit_pixels(hl::read_window(w)), 50);
    // The level meters follow the channels.
    EXPECT_EQ(animationIsVolumeLeftChanged(), 48);
    EXPECT_EQ(animationIsVolumeLeftChanged(), 0);
    animationStop();
    EXPECT_EQ(animationIsRunning(), 0);
}

TEST_F(animation_library, paused_library_keeps_its_window_as_it_is) {
    const auto w = window(40, 40);
    animationSetWindow(w);
    animationSetDimension(0, 0, 40, 40);
    ring.push(sound_ring::block(2048, 16000, 16000));
    // With 0 here the running library leaves the window dark; after 1 and 80 more units of run
    // time, pixels appear.
    animationSetPause(0);
    animationStart();
    hl::run_for(200);
    EXPECT_EQ(lit_pixels(hl::read_window(w)), 0);
    // A redraw shows the current picture also while paused.
    animationSetPause(1);
    hl::run_for(80);
    EXPECT_GT(lit_pixels(hl::read_window(w)), 0);
}

TEST_F(animation_library, return_enters_full_screen_and_escape_leaves_it) {
    const auto w = window(40, 40);
    animationSetWindow(w);
    animationSetDimension(0, 0, 40, 40);
    // Keys on, so keys typed into the library's windows are acted on.
    animationKeys(1);
    animationStart();
    // 13 is Return.
    animationSetKey(13);
    ASSERT_EQ(animationIsFullscreen(), 1);
    EXPECT_EQ(animationIsFullscreenChanged(), 1);
    const window_handle full = animation::state().full_window;
    ASSERT_TRUE(is_window(full));
    rect r;
    get_window_rect(full, r);
    EXPECT_EQ(r.width(), screen_width());
    // Keys typed into the full-screen window act while keys are on.
    hl::type_key('4', '4');
    hl::run_pending();
    EXPECT_EQ(animationIsMotionChanged(), 4);
    // With keys off, the '6' typed next leaves the motion unreported.
    animationKeys(0);
    hl::type_key('6', '6');
    hl::run_pending();
    EXPECT_EQ(animationIsMotionChanged(), -1);
    hl::type_key(vk::escape);
    hl::run_pending();
    EXPECT_EQ(animationIsFullscreen(), 0);
    EXPECT_EQ(animationIsFullscreenChanged(), 0);
    // Escape destroys the full-screen window as well as leaving the mode.
    EXPECT_FALSE(is_window(full));
}

TEST_F(animation_library, export_writes_one_frame_per_block_until_the_feed_ends) {
    const auto path = (folder.path() / "song.avi").string();
    animationSetSongInfo("c:\\music\\song.mp3");
    blocks_left = 10;
    // Ten blocks give ten frames, and the result is the frame count.
    EXPECT_EQ(animationStartExport(path.c_str(), 64, 48, 25, 1), 10);
    // Ten calls bring blocks, and the eleventh returns 0, which ends the export.
    EXPECT_EQ(sound_calls, 11);
    const avi_file f = avi_file::parse(read_file(path));
    EXPECT_EQ(f.total_frames, 10u);
    EXPECT_EQ(f.count("00db"), 10);
    EXPECT_EQ(f.count("01wb"), 10);
    EXPECT_EQ(f.width, 64u);
    // The title comes from animationSetSongInfo.
    EXPECT_EQ(f.title, "c:\\music\\song.mp3");
    // The film's length stops the export before the feed ends.
    blocks_left = 100;
    sound_calls = 0;
    // A 2 here gives 50 frames, 2 s of 1/25 s blocks, with 50 blocks still left in the feed. The
    // last argument 0 leaves out the sound chunks.
    animationStartExport(path.c_str(), 32, 32, 2, 0);
    EXPECT_EQ(sound_calls, 50);
    const avi_file short_film = avi_file::parse(read_file(path));
    EXPECT_EQ(short_film.count("00db"), 50);
    EXPECT_EQ(short_film.count("01wb"), 0);
}

// Calls that bring no sound (a late engine) take none of the film's length; a feed that
// brings none at all leaves no file, and says so by its result.
TEST_F(animation_library, export_makes_frames_of_sound_only_and_leaves_no_empty_film) {
    const auto path = (folder.path() / "song.avi").string();
    late_feed = true;
    blocks_left = 100;
    // 100 calls, half of them empty, give 50 frames: only calls that bring sound count toward the
    // length.
    EXPECT_EQ(animationStartExport(path.c_str(), 32, 32, 2, 1), 50);
    EXPECT_EQ(sound_calls, 100);
    const avi_file f = avi_file::parse(read_file(path));
    EXPECT_EQ(f.count("00db"), 50);
    EXPECT_EQ(f.count("01wb"), 50);

    std::filesystem::remove(path);
    late_feed = false;
    blocks_left = 0;
    // The feed ends on its first call, so no frame is made; the result is 0 and no file is left.
    EXPECT_EQ(animationStartExport(path.c_str(), 32, 32, 2, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    silent_feed = true;
    sound_calls = 0;
    EXPECT_EQ(animationStartExport(path.c_str(), 32, 32, 2, 1), 0);
    // A feed that keeps saying to go on without sound is given up after empty_blocks_given_up
    // calls.
    EXPECT_EQ(sound_calls, animation::empty_blocks_given_up);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "a temporary film was left";
}

TEST_F(animation_library, export_without_a_writable_file_asks_for_no_sound) {
    blocks_left = 5;
    // An unwritable path or a zero width fails with -1 before the feed is ever called.
    EXPECT_EQ(animationStartExport((folder.path() / "none" / "x.avi").string().c_str(), 64, 48, 25, 0), -1);
    EXPECT_EQ(animationStartExport((folder.path() / "x.avi").string().c_str(), 0, 48, 25, 0), -1);
    EXPECT_EQ(sound_calls, 0);
    EXPECT_EQ(blocks_left, 5);
}

TEST_F(animation_library, recording_keeps_the_keys_with_their_play_time_per_song) {
    // An empty song name cannot be recorded.
    EXPECT_EQ(animationStartRecord(""), -1);
    ASSERT_EQ(animationStartRecord("c:\\music\\a.mp3"), 0);
    play_time_ms = 1500;
    animationSetKey('8');
    play_time_ms = 3000;
    animationSetKey('R');
    animationStopRecord();
    const auto steps = animation::load_record("c:\\music\\a.mp3");
    ASSERT_EQ(steps.size(), 4u);  // the look at the start: style and motion, then the keys
    // The starting look (style and motion) is stored at time 0, and each key at the play time when
    // it was pressed.
    EXPECT_EQ(steps[0].time_ms, 0);
    EXPECT_EQ(steps[2].time_ms, 1500);
    EXPECT_EQ(steps[2].key, '8');
    EXPECT_EQ(steps[3].key, 'R');
    EXPECT_TRUE(std::filesystem::exists(animation::record_file("c:\\music\\a.mp3")));
    // Keys after the stop are not recorded; deleting removes the song's record.
    animationSetKey('1');
    // Deletes the record of the song last started, here "a.mp3".
    animationDeleteRecord();
    EXPECT_FALSE(std::filesystem::exists(animation::record_file("c:\\music\\a.mp3")));
}

// ':', '\\' and '/' become '_', so "c:\\music\\a.mp3" gives "c__music_a.mp3". An empty name and
// ".." give no file name at all.
TEST(record_file_name, keeps_only_safe_characters) {
    struct row {
        const char* song;
        const char* file;
    } rows[] = {
        {"c:\\music\\a.mp3", "records/c__music_a.mp3.rec"},
        {"../../etc/passwd", "records/.._.._etc_passwd.rec"},
        {"", ""},
        {"..", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.song);
        EXPECT_EQ(animation::record_file(r.song), r.file);
    }
}

}  // namespace
}  // namespace orvix::test
