#include "platform/file_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct file_view_test : ::testing::Test {
    fs::path file = fs::temp_directory_path() / ("file_view_" + std::to_string(::getpid()));
    void SetUp() override { std::ofstream(file, std::ios::binary) << std::string(3 * 4096 + 100, 'x'); }
    void TearDown() override { fs::remove(file); }
    int open_file() const { return ::open(file.c_str(), O_RDONLY | O_CLOEXEC); }
};

// Once a view guards its own pages, every other SIGBUS still ends the program as before: a
// fault in a mapping of someone else's, and a signal sent to it.
TEST_F(file_view_test, a_bus_error_outside_the_views_still_ends_the_program) {
    const auto fault_elsewhere = [&] {
        const int fd = open_file();
        const auto view = platform::file_view::map(fd, fs::file_size(file));
        if (!view) std::exit(3);
        const auto* other = static_cast<const volatile char*>(::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0));
        ::ftruncate(::open(file.c_str(), O_WRONLY), 0);
        std::exit(other[2 * 4096] == 'x' ? 4 : 5);
    };
    EXPECT_EXIT(fault_elsewhere(), ::testing::KilledBySignal(SIGBUS), "");
    const auto sent = [&] {
        const auto view = platform::file_view::map(open_file(), fs::file_size(file));
        ::raise(SIGBUS);
        std::exit(view ? 4 : 3);
    };
    EXPECT_EXIT(sent(), ::testing::KilledBySignal(SIGBUS), "");
}

// A view reads the file it was made of, also once the file is renamed and deleted, and what
// the file lost to a truncation reads as zeros, in every view of it.
TEST_F(file_view_test, reads_its_file_and_zeros_where_the_file_was_cut) {
    const int fd = open_file();
    const auto first = platform::file_view::map(fd, fs::file_size(file));
    const auto second = platform::file_view::map(fd, 2 * 4096);
    ::close(fd);
    ASSERT_TRUE(first && second);
    fs::resize_file(file, 4096 + 10);
    fs::remove(file);
    for (const auto& view : {first, second}) {
        EXPECT_EQ(view->data()[4096 + 9], 'x');
        EXPECT_EQ(view->data()[4096 + 10], 0);  // past the end on the last page: the kernel's zeros
        EXPECT_EQ(view->data()[view->size() - 1], 0);
        EXPECT_EQ(view->data()[0], 'x');
    }
}

}  // namespace
