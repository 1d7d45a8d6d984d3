#include "core/url.h"

#include <gtest/gtest.h>

namespace {

TEST(url, split_cuts_the_text_into_its_parts) {
    struct row {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* user;
        const char* password;
        const char* host_and_port;
    } rows[] = {
        {"http://www.example.com/update/version.txt", "http", "www.example.com", 80, "/update/version.txt", "", "", "www.example.com"},
        {"server/music/a.mp3", "http", "server", 80, "/music/a.mp3", "", "", "server"},
        {"http://radio:8000", "http", "radio", 8000, "", "", "", "radio:8000"},
        {"http://ann:secret@host:81/a", "http", "host", 81, "/a", "ann", "secret", "host:81"},
        {"http://a@b:c@host/x@y", "http", "host", 80, "/x@y", "a@b", "c", "host"},
        {"http://ann@host/", "http", "host", 80, "/", "ann", "", "host"},
        {"http://host:abc/", "http", "host", 0, "/", "", "", "host:abc"},
        {"http://a:b:8080/p", "http", "a:b", 8080, "/p", "", "", "a:b:8080"},
        {"ftp://files/x", "ftp", "files", 80, "/x", "", "", "files"},
        {"", "http", "", 80, "", "", "", ""},
        {"/only/a/path", "http", "", 80, "", "", "", ""},
        {"http://h/cgi?cmd=cddb+query&x=1", "http", "h", 80, "/cgi?cmd=cddb+query&x=1", "", "", "h"},
        {"http://h:99999999999/", "http", "h", 2147483647, "/", "", "", "h:99999999999"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        orvix::url u;
        u.split(r.text);
        EXPECT_EQ(u.text, r.text);
        EXPECT_EQ(u.scheme, r.scheme);
        EXPECT_EQ(u.host, r.host);
        EXPECT_EQ(u.port, r.port);
        EXPECT_EQ(u.path, r.path);
        EXPECT_EQ(u.user, r.user);
        EXPECT_EQ(u.password, r.password);
        EXPECT_EQ(u.host_and_port, r.host_and_port);
    }
}

TEST(url, a_second_split_forgets_the_first) {
    orvix::url u;
    u.split("http://ann:pw@host:81/a");
    u.split("other");
    EXPECT_EQ(u.user, "");
    EXPECT_EQ(u.port, 80);
    EXPECT_EQ(u.path, "");
}

TEST(url, without_user_drops_the_user_part_only) {
    struct row {
        const char* text;
        const char* shown;
    } rows[] = {
        {"http://ann:secret@host:81/a?b", "http://host:81/a?b"},
        {"ann:secret@host/a", "host/a"},
        {"http://host/a@b", "http://host/a@b"},
        {"http://host", "http://host"},
        {"http://u:p@h/r?to=http://x", "http://h/r?to=http://x"},
        {"", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        orvix::url u;
        u.split(r.text);
        EXPECT_EQ(u.without_user(), r.shown);
    }
}

}  // namespace
