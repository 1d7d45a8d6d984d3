// The CD title record: title split, failed discs, the cache file "cddb.db", the local title
// database "pdata" and the CDDB exchange over HTTP.
#include <map>

#include "tests/models/cddb_fixture.h"

namespace orvix {
namespace {

using test::cddb_reply;
using test::example_id;
using titles = std::map<std::int32_t, std::string>;

class CddbInfo : public test::cddb_test {};

// The rows show how split_title reads the first slash: the artist is what comes before the
// character in front of the slash, the album is everything after the slash, and each loses one
// blank at each end. For "AB/C" the slash is at index 2, so the artist is "A" and the album is
// "C". When that leaves no artist, as in "A/B" or "/B", or when there is no slash, the old artist
// and album stay.
TEST(CddbTitle, SplitAtTheFirstSlash) {
    struct row {
        const char* title;
        const char* artist;
        const char* album;
    } rows[] = {
        {"A / B", "A", "B"},
        {"AB/C", "A", "C"},
        {"The Band / Live / Encore", "The Band", "Live / Encore"},
        {"  A  /  B  ", " A", " B "},  // one blank off each end only
        {"No slash", "old artist", "old album"},
        {"/B", "old artist", "old album"},
        {"A/B", "old artist", "old album"},
        {"", "old artist", "old album"},
    };
    // Every row uses a fresh cddb_info, so no value carries over from the row before it.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        cddb_info info;
        info.title = r.title;
        info.artist = "old artist";
        info.album = "old album";
        info.split_title();
        EXPECT_EQ(info.artist, r.artist);
        EXPECT_EQ(info.album, r.album);
    }
}

// Two appends with different ids give two entries in call order. Each entry has an ID of eight
// lower-case hex digits, BEGIN and END lines carrying the number of track titles, and CRLF line
// ends.
TEST_F(CddbInfo, AppendedEntryReadsBack) {
    cddb_info info;
    info.loaded_id = 0xabcd;
    info.title = "A / B";
    info.track_titles = {{0, "One"}, {1, "Two"}};
    info.append_cache();
    info.loaded_id = example_id;
    info.title = "C / D";
    info.track_titles = {{2, "Three"}};
    // This append adds to the file that the first append created; it does not replace it.
    info.append_cache();
    EXPECT_EQ(cache(),
              "ID:0000abcd\r\nTITLE:A / B\r\nBEGIN:2\r\nTRACK[0]:One\r\nTRACK[1]:Two\r\nEND:2\r\n"
              "ID:10029703\r\nTITLE:C / D\r\nBEGIN:1\r\nTRACK[2]:Three\r\nEND:1\r\n");

    // A fresh reader, so everything it holds can only have come from cddb.db.
    cddb_info reader;
    // read_cache finds the entry by id, splits its title into artist and album, and sets loaded_id
    // to the id it found.
    ASSERT_TRUE(reader.read_cache(0xabcd));
    EXPECT_EQ(reader.title, "A / B");
    EXPECT_EQ(reader.artist, "A");
    EXPECT_EQ(reader.album, "B");
    EXPECT_EQ(reader.track_titles, (titles{{0, "One"}, {1, "Two"}}));
    EXPECT_EQ(reader.loaded_id, 0xabcdu);

    // load_from_cache looks up the disc in "d:", whose id is example_id, so it gets the second
    // entry and also records the drive.
    ASSERT_TRUE(reader.load_from_cache("d:"));
    EXPECT_EQ(reader.title, "C / D");
    EXPECT_EQ(reader.track_titles, (titles{{2, "Three"}}));
    EXPECT_EQ(reader.drive, "d:");
}

// An append with no track titles does not even create the file. Line breaks inside fields become
// blanks, so a title cannot start a fake entry. A file that ends in the middle of a line gets a
// line break first, so the new entry starts on its own line.
TEST_F(CddbInfo, AppendKeepsEntriesWhole) {
    cddb_info info;
    info.loaded_id = 1;
    info.append_cache();  // no track titles: nothing written
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cddb.db"));

    write("cddb.db", "ID:00000009\r\nTITLE:cut off");  // an earlier append that broke off
    info.title = "Line\nID:00000002";
    info.track_titles = {{0, "a\nb"}};
    info.append_cache();
    EXPECT_EQ(cache(), "ID:00000009\r\nTITLE:cut off\r\nID:00000001\r\nTITLE:Line ID:00000002\r\nBEGIN:1\r\n"
                       "TRACK[0]:a b\r\nEND:1\r\n");
    cddb_info reader;
    // read_cache(2) misses, which shows the "ID:00000002" text inside the title is never taken as
    // the start of an entry.
    EXPECT_TRUE(reader.read_cache(1));
    EXPECT_FALSE(reader.read_cache(2));
}

// The rows cover these rules: an ID line must have eight lower-case hex digits; text after them is
// allowed; the first entry with a matching id decides the result, even if it is broken; and a
// later TRACK key overwrites an earlier one. A track key that is not a number is read as 0. A
// BEGIN count that is not a number, or is negative, gives no tracks. Anything after the colon is
// kept as the track title.
TEST_F(CddbInfo, CacheReaderRules) {
    struct row {
        const char* name;
        std::string file;
        std::uint32_t id;
        bool found;
        const char* title;  // after the read; the names start as "old"
        titles tracks;
        std::uint32_t loaded;  // starts as 7
    } rows[] = {
        {"no tracks", "ID:0000abcd\r\nTITLE:T\r\nBEGIN:0\r\nEND:0\r\n", 0xabcd, true, "T", {}, 0xabcd},
        {"line feeds only", "ID:0000abcd\nTITLE:T\nBEGIN:1\nTRACK[0]:x\n", 0xabcd, true, "T", {{0, "x"}}, 0xabcd},
        {"later key wins", "ID:0000abcd\nTITLE:T\nBEGIN:2\nTRACK[1]:a\nTRACK[1]:b\n", 0xabcd, true, "T",
         {{1, "b"}}, 0xabcd},
        {"colon and bracket kept", "ID:0000abcd\nTITLE:T\nBEGIN:1\nTRACK[3]:x: y] z\n", 0xabcd, true, "T",
         {{3, "x: y] z"}}, 0xabcd},
        {"key not a number", "ID:0000abcd\nTITLE:T\nBEGIN:1\nTRACK[x]:a\n", 0xabcd, true, "T", {{0, "a"}}, 0xabcd},
        {"count not a number", "ID:0000abcd\nTITLE:T\nBEGIN:x\nTRACK[0]:a\n", 0xabcd, true, "T", {}, 0xabcd},
        {"negative count", "ID:0000abcd\nTITLE:T\nBEGIN:-3\n", 0xabcd, true, "T", {}, 0xabcd},
        {"skips other entries", "junk\nID:00000001\nTITLE:X\nBEGIN:0\nID:0000abcd and more\nTITLE:T\nBEGIN:0\n",
         0xabcd, true, "T", {}, 0xabcd},
        {"short id", "ID:ABCD\nTITLE:T\nBEGIN:0\n", 0xabcd, false, "old", {}, 7},
        {"upper-case id", "ID:0000ABCD\nTITLE:T\nBEGIN:0\n", 0xabcd, false, "old", {}, 7},
        {"id line without break", "ID:0000abcd", 0xabcd, false, "old", {}, 7},
        {"ends inside the title line", "ID:0000abcd\nTITLE:T", 0xabcd, false, "old", {}, 7},
        {"ends after the title line", "ID:0000abcd\nTITLE:T\n", 0xabcd, false, "", {}, 7},
        {"too few track lines", "ID:0000abcd\nTITLE:T\nBEGIN:2\nTRACK[0]:a\n", 0xabcd, false, "", {}, 0},
        {"huge count", "ID:0000abcd\nTITLE:T\nBEGIN:99999999999\nTRACK[0]:a\n", 0xabcd, false, "", {}, 0},
        {"track line without colon", "ID:0000abcd\nTITLE:T\nBEGIN:1\nTRACK[0]a\n", 0xabcd, false, "", {}, 0},
        {"broken first entry decides",
         "ID:0000abcd\nTITLE:T\nBEGIN:1\nTRACK0:a\nID:0000abcd\nTITLE:U\nBEGIN:0\n", 0xabcd, false, "", {}, 0},
        {"binary junk", std::string("\0\xff\r\r\n[:]\n", 9), 0, false, "old", {}, 7},
    };
    // Each row writes its own cddb.db and starts from stale values, so the row shows which fields
    // the read overwrites. With a file present, the track map ends up empty on every miss. A miss
    // before the title line keeps title and loaded_id. A miss at the end of the title line empties
    // the title. A miss from the BEGIN line on also sets loaded_id to 0.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        write("cddb.db", r.file);
        cddb_info info;
        info.title = info.artist = info.album = "old";
        info.loaded_id = 7;
        info.track_titles = {{9, "stale"}};
        EXPECT_EQ(info.read_cache(r.id), r.found);
        EXPECT_EQ(info.title, r.title);
        EXPECT_EQ(info.track_titles, r.tracks);
        EXPECT_EQ(info.loaded_id, r.loaded);
    }
}

// With no cddb.db at all, the miss leaves the track map alone. This differs from a miss inside an
// existing file, which empties the map.
TEST_F(CddbInfo, MissingCacheIsAMissThatChangesNothing) {
    cddb_info info;
    info.track_titles = {{0, "kept"}};
    EXPECT_FALSE(info.read_cache(example_id));
    EXPECT_EQ(info.track_titles, (titles{{0, "kept"}}));
}

// remember_failed_disc stores the id of the disc that is in the drive. is_failed_disc then answers
// true while that disc stays in. Each true answer clears title, artist, album and loaded_id, and
// the loop checks that a second call does the same.
TEST_F(CddbInfo, FailedDiscStaysFailed) {
    cddb_info info;
    ASSERT_FALSE(info.is_failed_disc("d:"));
    info.remember_failed_disc();
    for (int call = 0; call < 2; ++call) {
        info.title = info.artist = info.album = "x";
        info.loaded_id = example_id;
        EXPECT_TRUE(info.is_failed_disc("d:"));
        EXPECT_EQ(info.title + info.artist + info.album, "");
        EXPECT_EQ(info.loaded_id, 0u);
    }
    // A disc with a different table of contents gives a different id, so it is not counted as
    // failed.
    insert(test::other_toc);
    EXPECT_FALSE(info.is_failed_disc("d:"));
    eject();
    // disc_id is set to 0 so the next call cannot reuse the id held from the earlier disc.
    info.toc.disc_id = 0;
    info.remember_failed_disc();  // no disc, no id
    EXPECT_EQ(info.failed_ids, std::vector<std::uint32_t>{example_id});
}

// check_audio_cd accepts the fixture's disc. A successful count_tracks returns 3 and sets
// loaded_id to 0.
TEST_F(CddbInfo, DiscChecksAndTheirResets) {
    cddb_info info;
    EXPECT_TRUE(info.check_audio_cd("d:"));
    info.loaded_id = 5;
    EXPECT_EQ(info.count_tracks("d:"), 3);
    EXPECT_EQ(info.loaded_id, 0u);

    // This one-track table gives -1, and loaded_id keeps its value.
    insert("track 1 00:02:00\nleadout 05:00:00\n");
    info.loaded_id = 5;
    EXPECT_EQ(info.count_tracks("d:"), -1);
    EXPECT_EQ(info.loaded_id, 5u);

    // With the drive empty, count_tracks gives -1 and clears nothing. check_audio_cd fails and
    // clears the title, toc.disc_id and loaded_id.
    eject();
    info.title = "x";
    EXPECT_EQ(info.count_tracks("d:"), -1);
    EXPECT_EQ(info.title, "x");
    info.toc.disc_id = 1;
    EXPECT_FALSE(info.check_audio_cd("d:"));
    EXPECT_EQ(info.title, "");
    EXPECT_EQ(info.toc.disc_id, 0u);
    EXPECT_EQ(info.loaded_id, 0u);

    // is_current_disc_loaded with no disc fails and clears the same fields.
    info.title = "x";
    info.loaded_id = 5;
    EXPECT_FALSE(info.is_current_disc_loaded("d:"));
    EXPECT_EQ(info.title, "");
    EXPECT_EQ(info.loaded_id, 0u);
    EXPECT_FALSE(info.load_from_cache("e:"));
}

// loaded_id already matches the disc in "d:", so both calls answer true from the values held in
// memory. The title stays "Held" rather than the "From file" title that is in cddb.db.
TEST_F(CddbInfo, HeldTitlesNeedNoCacheRead) {
    write("cddb.db", "ID:10029703\nTITLE:From file\nBEGIN:0\n");
    cddb_info info;
    info.loaded_id = example_id;
    info.title = "Held";
    EXPECT_TRUE(info.is_current_disc_loaded("d:"));
    EXPECT_TRUE(info.load_from_cache("d:"));
    EXPECT_EQ(info.title, "Held");
    EXPECT_EQ(platform::get_cursor(), 0u);  // the wait cursor went away again
}

// --- local title database ---------------------------------------------------------------

class LocalTitleDatabase : public test::cddb_test {};

// Builds indexes of 1 to 5 records with ids in ascending order. Every id is looked up at every
// size, so the first, middle and last records of each index are all found.
TEST_F(LocalTitleDatabase, EveryIndexedDiscIsFound) {
    std::vector<std::pair<std::uint32_t, std::string>> records;
    for (std::uint32_t id : {0x01000001u, 0x05000002u, example_id, 0x20000003u, 0xF0000004u})
        records.push_back({id, test::title_record("Disc " + std::to_string(id), 1, {"t"})});
    for (std::size_t size = 1; size <= records.size(); ++size) {
        std::vector<std::pair<std::uint32_t, std::string>> part(records.begin(), records.begin() + long(size));
        write("pdata", test::local_database(part));
        for (const auto& [id, bytes] : part) {
            SCOPED_TRACE(std::to_string(size) + " entries, id " + std::to_string(id));
            // The buffer is prefilled with 0xEE, so any byte the lookup leaves unwritten stays
            // visible.
            std::vector<unsigned char> out(local_title_record_size, 0xEE);
            local_title_database_lookup(id, "pdata", out);
            EXPECT_EQ(std::string(out.begin(), out.begin() + long(bytes.size())), bytes);
            // The last record ends where the file ends, so the copy stops there instead of filling
            // all local_title_record_size bytes.
            if (id == part.back().first) {
                EXPECT_EQ(out[bytes.size()], 0xEE);  // past the file: untouched
            }
        }
        // For an id that is not in the index, the lookup writes 0 into the first byte.
        std::vector<unsigned char> out(16, 0xEE);
        local_title_database_lookup(0x12345678, "pdata", out);
        EXPECT_EQ(out[0], 0);
    }
}

// A hit reads the title, the count and that many track titles. An empty title keeps its key with
// "". The stale map is replaced, loaded_id and drive are set, and the cursor is back at 0. The
// entry is also appended to cddb.db.
TEST_F(LocalTitleDatabase, HitFillsTheRecordAndTheCache) {
    write("pdata", test::local_database(
                       {{example_id, test::title_record("Ann / Songs", 3, {"One", "", "Three"})}}));
    cddb_info info;
    info.track_titles = {{7, "stale"}};
    ASSERT_TRUE(info.load_from_local_database("d:"));
    EXPECT_EQ(info.title, "Ann / Songs");
    EXPECT_EQ(info.artist, "Ann");
    EXPECT_EQ(info.album, "Songs");
    EXPECT_EQ(info.track_titles, (titles{{0, "One"}, {1, ""}, {2, "Three"}}));
    EXPECT_EQ(info.loaded_id, example_id);
    EXPECT_EQ(info.drive, "d:");
    EXPECT_EQ(platform::get_cursor(), 0u);

    // With pdata removed, the call still succeeds because loaded_id already matches the disc.
    std::filesystem::remove(folder.path() / "pdata");
    EXPECT_TRUE(info.load_from_local_database("d:"));  // held: the file is not needed
    // A new object loads the same titles from the cache entry that the hit appended.
    cddb_info next_start;
    ASSERT_TRUE(next_start.load_from_cache("d:"));
    EXPECT_EQ(next_start.track_titles, info.track_titles);
}

// Each broken file or record must give a miss that leaves loaded_id at 0. After all the rows, no
// cache entry has been written.
TEST_F(LocalTitleDatabase, BrokenFilesAndRecordsAreMisses) {
    const std::string good = test::local_database({{example_id, test::title_record("T", 1, {"a"})}});
    // The title is 200000 bytes with nothing after it.
    std::string long_title = test::local_database({{example_id, std::string(200000, 'x')}});
    std::string offset_far = good;
    offset_far[16] = char(offset_far[16] ^ 0x40);  // record offset past the end
    struct row {
        const char* name;
        std::string file;
    } rows[] = {
        {"count 0", test::local_database({{example_id, test::title_record("T", 0, {"a"})}})},
        {"negative count", test::local_database({{example_id, test::title_record("T", -2, {"a"})}})},
        {"empty title", test::local_database({{example_id, test::title_record("", 1, {"a"})}})},
        {"title runs to the end", long_title},
        {"empty file", ""},
        {"header only", good.substr(0, 12)},
        {"index cut short", good.substr(0, 18)},
        {"huge count", std::string("\xff\xff\xff\xff", 4) + good.substr(4)},
        {"offset past the end", offset_far},
        {"not in the index", test::local_database({{0x1234, test::title_record("T", 1, {"a"})}})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        write("pdata", r.file);
        cddb_info info;
        EXPECT_FALSE(info.load_from_local_database("d:"));
        EXPECT_EQ(info.loaded_id, 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cddb.db"));
}

// The lookup reads one block of local_title_record_size bytes. A title that runs past the block is
// dropped, but the titles that fit still count, so the call is still a hit.
TEST_F(LocalTitleDatabase, TitlesStopAtTheBufferEnd) {
    // Two track titles promised, the second running past the block that is read.
    std::string record = test::title_record("T", 2, {"a"}) + std::string(local_title_record_size, 'z');
    write("pdata", test::local_database({{example_id, record}}));
    cddb_info info;
    ASSERT_TRUE(info.load_from_local_database("d:"));
    EXPECT_EQ(info.track_titles, (titles{{0, "a"}}));
}

// --- CDDB over HTTP ------------------------------------------------------------------------

class CddbOnline : public test::cddb_test {
protected:
    // Sent as the end of every query string.
    const std::string hello = "&hello=test+localhost+test+1.0&proto=3";
    // The query that query() sends for the fixture's disc, as an HTTP/1.0 GET with its terms
    // joined by "+".
    const std::string query_request =
        "GET /~cddb/cddb.cgi?cmd=cddb+query+10029703+3+150+15760+31915+663" + hello + " HTTP/1.0\r\n\r\n";
    const std::string read_request = "GET /~cddb/cddb.cgi?cmd=cddb+read+rock+10029703" + hello + " HTTP/1.0\r\n\r\n";
    // A 200 answer whose second word, "rock", becomes the category used in read_request.
    const std::string exact_match = "200 rock 10029703 Ann / Songs\r\n";
};

// The category comes from the second word of a 200 line. When that line carries no id, or the
// answer is a 210 or 211 list, it comes from the first line that follows. Other codes, an empty
// body, or a last line with no line feed all give "".
TEST_F(CddbOnline, QueryAnswersGiveTheCategory) {
    struct row {
        const char* body;
        const char* category;
    } rows[] = {
        {"200 rock 10029703 Ann / Songs\r\n", "rock"},
        {"211 Found inexact matches, list follows\r\njazz 10029703 X\r\nrock 10029703 Y\r\n.\r\n", "jazz"},
        {"210 Found exact matches\r\nblues 10029703 X\r\n.\r\n", "blues"},
        {"200 rock\r\n", ""},
        {"200 rock\r\nfolk 10029703 X\r\n", "folk"},
        {"202 No match for disc ID 10029703.\r\n", ""},
        {"403 Database entry is corrupt.\r\nrock x\r\n", ""},
        {"500 Command syntax error.\r\nrock x\r\n", ""},
        {"102 Information\r\nrock x\r\n", ""},
        {"", ""},
        {"211 list\r\nrock 10029703", ""},  // the last line has no line feed
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.body);
        test::http_test_server server({cddb_reply(r.body)});
        cddb_info info;
        testing::internal::CaptureStdout();
        EXPECT_EQ(info.query("127.0.0.1", server.port(), "d:"), r.category);
        // Each query prints its request to standard output, followed by a line feed, and sends
        // exactly one request.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), query_request + "\n");
        EXPECT_EQ(server.requests(), std::vector<std::string>{query_request});
    }
}

// DTITLE lines are joined with no separator. TTITLE lines with the same number are joined the same
// way. An "=" inside a value is kept. Other keys, lines without "=", and "TTITLE1" with no "=" are
// all skipped.
TEST_F(CddbOnline, ReadFillsTheTitlesAndTheCache) {
    const std::string entry =
        "210 rock 10029703 CD database entry follows (until terminating `.')\r\n"
        "# xmcd\r\n"
        "DTITLE=Ann / So\r\n"
        "DTITLE=ngs\r\n"
        "DYEAR=1999\r\n"
        "TTITLE0=Intro = Start\r\n"
        "TTITLE2=Part\r\n"
        "TTITLE2= two\r\n"
        "EXTD=x\r\n"
        "no equals sign\r\n"
        "TTITLE1\r\n"
        ".\r\n";
    test::http_test_server server({cddb_reply(exact_match), cddb_reply(entry)});
    cddb_servers().port = server.port();
    cddb_info info;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(info.lookup_online("127.0.0.1", server.port(), "d:"));
    // Only ends the capture; the printed requests are not checked here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(server.requests(), (std::vector<std::string>{query_request, read_request}));
    EXPECT_EQ(info.title, "Ann / Songs");
    EXPECT_EQ(info.artist, "Ann");
    EXPECT_EQ(info.album, "Songs");
    EXPECT_EQ(info.track_titles, (titles{{0, "Intro = Start"}, {2, "Part two"}}));
    EXPECT_EQ(info.loaded_id, example_id);
    EXPECT_EQ(info.drive, "d:");
    // The whole result goes into cddb.db as one entry, with BEGIN and END giving the number of
    // titles.
    EXPECT_EQ(cache(), "ID:10029703\r\nTITLE:Ann / Songs\r\nBEGIN:2\r\nTRACK[0]:Intro = Start\r\n"
                       "TRACK[2]:Part two\r\nEND:2\r\n");

    // Held now: no connection at all.
    EXPECT_TRUE(info.lookup_online("127.0.0.1", server.port(), "d:"));
    // The second call matches loaded_id, so it makes no new request.
    EXPECT_EQ(server.requests().size(), 2u);
}

// Each failure leaves loaded_id at 0 and no track titles, and writes no cache file. The request
// count shows where the lookup stopped. A query miss, or a category containing "&" or a carriage
// return, stops it before the read request.
TEST_F(CddbOnline, FailuresGiveFalse) {
    struct row {
        const char* name;
        std::vector<test::http_reply> replies;
        std::size_t requests;
    } rows[] = {
        {"no match", {cddb_reply("202 No match\r\n")}, 1},
        {"no track titles", {cddb_reply(exact_match), cddb_reply("210 ok\r\nDTITLE=Only / Disc\r\n.\r\n")}, 2},
        {"read refused", {cddb_reply(exact_match), cddb_reply("401 No such CD entry in database.\r\n")}, 2},
        {"connection reset", {cddb_reply(exact_match), {"", test::http_reply::reset}}, 2},
        {"category that is no word", {cddb_reply("200 ro&ck 10029703 X\r\n")}, 1},
        {"category with a line break", {cddb_reply("211 x\r\nro\rck+x 1\r\n")}, 1},
    };
    // Each row gets its own server, which serves that row's replies.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        test::http_test_server server(r.replies);
        cddb_info info;
        info.title = "old";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(info.lookup_online("127.0.0.1", server.port(), "d:"));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(server.requests().size(), r.requests);
        EXPECT_EQ(info.loaded_id, 0u);
        EXPECT_TRUE(info.track_titles.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cddb.db"));
}

// Port 1 has nothing listening, so query gives "" and lookup_online gives false. Neither throws.
TEST_F(CddbOnline, NoServerOrNoDiscGivesFalseWithoutThrowing) {
    cddb_info info;
    EXPECT_EQ(info.query("127.0.0.1", 1, "d:"), "");  // nothing listens there
    EXPECT_FALSE(info.lookup_online("127.0.0.1", 1, "d:"));
    // With no disc, the lookup fails before any connection and clears title and loaded_id.
    eject();
    info.title = "old";
    info.loaded_id = example_id;
    EXPECT_FALSE(info.lookup_online("127.0.0.1", 1, "d:"));
    EXPECT_EQ(info.title, "");
    EXPECT_EQ(info.loaded_id, 0u);
}

// The second reply, 3 MiB without a line feed, is cut off by the reader's limit and turned into a
// failure. The server still sees both requests.
TEST_F(CddbOnline, EndlessAnswersAreCutOff) {
    // Far beyond any CDDB entry, without a line feed: the read stops at its limit.
    const std::string endless(3 * 1024 * 1024, 'x');
    struct row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"endless body line", test::http_response("200 OK", "210 ok\r\nTTITLE0=" + endless)},
        {"endless header line", "HTTP/1.0 200 OK\r\nX-Pad: " + endless},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        test::http_test_server server({cddb_reply(exact_match), {r.bytes}});
        cddb_info info;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(info.lookup_online("127.0.0.1", server.port(), "d:"));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(server.requests().size(), 2u);
    }
}

// A server that sends one byte at a time never trips a receive time-out: the lookup's own
// limit ends it.
TEST_F(CddbOnline, ALookupEndsAtItsLimit) {
    // The limit is set to one second so the trickling reply below ends the lookup quickly.
    cddb_info::set_server_limit(std::chrono::seconds(1));
    test::http_test_server server({{"HTTP/1.0 200 OK\r\n\r\n", test::http_reply::close, 0, "2", 100000, 200}});
    cddb_info info;
    const auto before = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(info.lookup_online("127.0.0.1", server.port(), "d:"));
    testing::internal::GetCapturedStdout();
    // Four seconds leaves room above the one-second limit while still showing that the lookup did
    // not wait for the whole reply.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
    // set_server_limit is static, so it is set back to ten seconds for the tests that follow.
    cddb_info::set_server_limit(std::chrono::seconds(10));
}

// A bare line feed is accepted wherever CRLF is expected. The empty line still ends the head, and
// the body line gives the category as usual.
TEST_F(CddbOnline, HeadWithLineFeedsOnly) {
    test::http_test_server server({{"HTTP/1.0 200 OK\nServer: x\n\n200 rock 10029703 T\n"}});
    cddb_info info;
    testing::internal::CaptureStdout();
    EXPECT_EQ(info.query("127.0.0.1", server.port(), "d:"), "rock");
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace orvix
