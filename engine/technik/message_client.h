#pragma once
// The engine's end of the message channel: sends requests to the program's commander and
// returns the answer texts. Clients of the same user take turns on the one block.
#include <memory>
#include <string>
#include <vector>

namespace technik {

class message_client {
public:
    message_client();
    ~message_client();

    // Opens the block and the events of the channel with `prefix` ("orvix"); false when no
    // program serves the channel (objects left by an earlier run do not count).
    bool open(const std::string& prefix = "orvix");
    // One request and its answer; false when no answer came within `timeout_ms`, or as soon
    // as the serving program is gone. A request left unanswered is withdrawn.
    bool exchange(const std::vector<std::string>& request, std::vector<std::string>& answer, int timeout_ms = 5000);

private:
    struct channel;
    std::unique_ptr<channel> channel_;
};

// Opens a channel for one request (the command-line client).
bool send_request(const std::vector<std::string>& request, std::vector<std::string>& answer,
                  const std::string& prefix = "orvix", int timeout_ms = 5000);

// `technik --send <verb> <Typ> <Name> <Prop> [<Value>]`: prints the answer, one text a line.
int send_from_command_line(int argc, char** argv);

}  // namespace technik
