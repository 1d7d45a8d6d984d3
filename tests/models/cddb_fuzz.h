#pragma once
// Every CDDB parser over one input: the bytes as the cache file "cddb.db", as the local
// title database "pdata", and as the body of a query and of a read answer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace orvix::test {

// Makes `folder` the home of the check: a simulated drive "d:" below it holding the example
// disc (id 0x10029703). The caller makes it the working directory.
void prepare_cddb_check(const std::filesystem::path& folder);

// Runs the parsers in the working directory; returns what went wrong, "" when nothing did.
// "pdata" gets the key of the entry that its lookup probes first replaced by the example
// disc's, so that the record behind it is parsed too; a record found there must come back
// whole from "cddb.db" after it was appended.
std::string check_cddb_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test
