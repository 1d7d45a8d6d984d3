/*
 * Checks how engine job texts are built, numbered and written to channel 0, and how status texts
 * read from channel 1 are parsed. Each job's command lines are wrapped between fixed start and end
 * markers with a number line, and the fixture resets that number before each test. Refused jobs
 * are never written and take no number. A wait passed to a send prints its line when the done
 * event is not signalled in time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "platform/named_event.h"
#include "tests/platform/kernel_scope.h"

namespace {

using orvix::engine_job;
using orvix::engine_status;

// Every line of a job text ends in a carriage return, except where a text handed in raw lacks its
// own last one.
const std::string CR = "\r";

class engine_jobs : public ::testing::Test {
protected:
    // Resetting the counter makes the first numbered job in each test get 1, as the expected texts
    // assume.
    void SetUp() override { orvix::reset_job_counter(); }
    void TearDown() override { KomClose(); }

    // Every job text written to channel 0 since the reader started.
    std::vector<std::string> sent_jobs() {
        std::vector<std::string> out;
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(buffer.data());
        return out;
    }

    orvix::test::kernel_scope scope;
};

TEST_F(engine_jobs, texts_are_exact_and_numbered_from_one) {
    std::vector<char> drain(65536);
    KomGetString(drain.data(), 65536, 0);  // this process starts reading now
    orvix::clear_command_channel(orvix::start_blanks);  // takes no number
    engine_job stop("stop");
    stop.line("dummy").line("dummy");
    // This job gets number 1, because the clearing write before it took none; its two "dummy"
    // lines follow the command and stop lines.
    orvix::send_engine_job(stop);
    orvix::send_engine_text("command\rstop\r");
    orvix::send_engine_text("command\rstop");  // no trailing CR: "#Ende#" follows on the line

    auto jobs = sent_jobs();
    ASSERT_EQ(jobs.size(), 3u);  // back to back, none lost
    EXPECT_EQ(jobs[0], "#Anfang#" + CR + "Auftragsnummer" + CR + "1" + CR + "command" + CR + "stop" + CR + "dummy" +
                           CR + "dummy" + CR + "#Ende#");
    // A raw text is only wrapped: "command\rstop\r" sits unchanged between the number line and the
    // end marker.
    EXPECT_EQ(jobs[1], "#Anfang#\rAuftragsnummer\r2\rcommand\rstop\r#Ende#");
    EXPECT_EQ(jobs[2], "#Anfang#\rAuftragsnummer\r3\rcommand\rstop#Ende#");
    // Three numbered jobs were sent, so the next number is 4.
    EXPECT_EQ(orvix::next_job_number(), 4);
}

TEST_F(engine_jobs, file_keys_and_the_size_limit) {
    engine_job play("play");
    play.file(0, "C:\\music\\a.wav");
    // A file item adds a key line of "file" and the three-digit index, then the path, each ending
    // in a carriage return.
    EXPECT_EQ(play.command_lines(), "command\rplay\rfile000\rC:\\music\\a.wav\r");

    // A grab of many tracks stops adding once the text is beyond 28000; the crossing item stays.
    engine_job grab("grab");
    grab.line("speed").line("4");
    int items = 0;
    const std::string path(200, 'p');
    while (!grab.full()) grab.file(items++, path);
    // The text is built with the number that would be used next, so its size includes the markers
    // and the number line.
    std::string text = orvix::engine_job_text(orvix::next_job_number(), grab.command_lines());
    EXPECT_GT(text.size(), engine_job::size_limit);
    // For any three-digit index the key line "fileNNN\r" is 8 bytes, so the last item is 8 + 200 +
    // 1 = 209 bytes.
    const std::size_t last_item = std::string("file000\r").size() + path.size() + 1;
    EXPECT_LE(text.size() - last_item, engine_job::size_limit);  // one item fewer was within
    EXPECT_GT(items, 100);
}

TEST_F(engine_jobs, a_parameter_with_a_line_break_is_refused) {
    std::vector<char> drain(65536);
    KomGetString(drain.data(), 65536, 0);
    // The third value needs the length-taking constructor, because a C string would end at the NUL
    // and leave only "a".
    const std::string bad[] = {"a\rcommand\rende", "a\nb", std::string("a\0b", 3)};
    for (const auto& value : bad) {
        SCOPED_TRACE(testing::PrintToString(value));
        engine_job seek("seek");
        // The later valid "dummy" line does not clear the refusal set by the bad value.
        seek.line(value).line("dummy");
        EXPECT_TRUE(seek.refused());
        orvix::send_engine_job(seek);
    }
    EXPECT_TRUE(sent_jobs().empty());
    EXPECT_EQ(orvix::next_job_number(), 1);  // refused jobs take no number
}

TEST_F(engine_jobs, waiting_senders_time_out_with_their_line) {
    // The done event must exist before a wait can name it.
    ASSERT_TRUE(orvix::create_engine_done_event());
    testing::internal::CaptureStdout();
    // A 30 ms wait; when nothing signals the event in time, the send prints the wait's line and a
    // newline.
    orvix::job_wait wait{orvix::engine_done_event(), 30, "send technik timeout"};
    orvix::send_engine_text("command\rplay\r", wait);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "send technik timeout\n");

    orvix::engine_done_event()->set();  // a stale signal is reset before the job is written
    testing::internal::CaptureStdout();
    // The signal set before this send does not satisfy the wait, so the same timeout line is
    // printed again.
    orvix::send_engine_text("command\rplay\r", wait);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "send technik timeout\n");
    orvix::close_engine_done_event();
}

TEST(engine_status, fields_are_read_by_position) {
    struct row {
        std::string text;
        bool valid;
        std::string state;
        int progress, time;
        std::string key, burn;
    } rows[] = {
        {"#s\r1\rplay\rx\r500\rx\r61000\r", true, "play", 500, 61000, "", ""},
        {"#s\r1\rplay\rx\r500\rx\r61000\rtail", true, "play", 500, 61000, "", ""},  // tail is no field
        {"#s\r1\rplay\rx\r", true, "", 0, 0, "", ""},                               // 4 fields: nothing
        {"s\r1\rstop\rx\r0\rx\r0\rx\rk7\r", false, "stop", 0, 0, "k7", ""},
        {"#\r1\rburnaudio\r\r1000\r\r0\r\r\r\r\r\r17\r", true, "burnaudio", 1000, 0, "", "17"},
        {"#\r1\rplay\r\rabc\r", true, "play", 0, 0, "", ""},  // a non-number reads as 0
        {"", false, "", 0, 0, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.text));
        // With "#s\r1\rplay\rx\r500\rx\r61000\r" the fields are #s,1,play,x,500,x,61000: state is
        // field 2, progress field 4, time field 6; the "k7" and "17" rows put the song key at
        // field 8 and the burn message at field 12. Four fields give no state while five do.
        // Validity depends only on the first field's leading '#': the "s" row is invalid yet its
        // fields are still read.
        auto s = engine_status::parse(r.text);
        EXPECT_EQ(s.valid(), r.valid);
        EXPECT_EQ(s.state(), r.state);
        EXPECT_EQ(s.progress(), r.progress);
        EXPECT_EQ(s.time_ms(), r.time);
        EXPECT_EQ(s.song_key(), r.key);
        EXPECT_EQ(s.burn_message(), r.burn);
    }
    // Only "#a" and "b" end in a carriage return; "c" is dropped.
    EXPECT_EQ(engine_status::parse("#a\rb\rc").fields.size(), 2u);
}

TEST_F(engine_jobs, status_channel_copy_is_bounded_by_the_buffer) {
    std::string status = "#" + std::string(7000, 's') + "\r";
    // A 7001-byte status text: '#', 7000 's' and a carriage return.
    KomSetString(status.c_str(), 1);
    char small[16];
    std::memset(small, 'z', sizeof small);
    char guard = 'g';
    // A size of 8 copies seven characters and a NUL; small[8] stays 'z' and guard stays 'g',
    // showing nothing was written past those 8 bytes.
    KomGetString(small, 8, 1);
    EXPECT_STREQ(small, "#ssssss");
    EXPECT_EQ(small[8], 'z');
    EXPECT_EQ(guard, 'g');
    auto s = engine_status::read();  // 6000 bytes with the NUL
    // read() therefore keeps 5999 of the 7001 characters.
    EXPECT_EQ(s.text.size(), 5999u);
}

}  // namespace
