// Throughput of control_manager::set and ::get on a database of 10 000 controls, beside a
// std::map<std::string, std::string> find-and-assign of the same keys in the same run, in
// writes per processor second. Each figure is the median of several runs of at least half a
// processor second each, so that a short burst of load on a shared machine moves it little.
//     framework_bench [plain|trigger|chain|get|map]...   (default: all; one figure to profile it)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/cpu_time.h"
#include "framework/class_registry.h"
#include "framework/control.h"
#include "framework/control_manager.h"

namespace {

using namespace orvix;

constexpr int control_count = 10000;
constexpr int runs = 5;
constexpr double least_seconds = 0.5;

class bench_control : public control {
public:
    bench_control() {
        bind("Value", &control::accept_action);
        bind("Show", &control::accept_action);
        bind("Engine", &control::accept_action);
    }
};

ORVIX_REGISTER_CONTROL_CLASS("Bench", bench_control);

std::string control_name(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "C%05d", i);
    return text;
}

// Every control: geometry, a value, and a trigger from "State" to the next control's
// "Show"; "Chain" of control i fires "Chain" of i+1, i+2 and i+3 in turn.
void build_database(control_manager& manager) {
    data_node* root = manager.database().root();
    data_node* type = root->append_child("Bench");
    for (int i = 0; i < control_count; ++i) {
        data_node* entry = type->append_child(control_name(i));
        entry->set_child("X", "10");
        entry->set_child("Y", "20");
        entry->set_child("Width", "100");
        entry->set_child("Height", "30");
        entry->set_child("Value", "0");
        entry->set_value("Trigger.State", control_name((i + 1) % control_count) + ".Show");
    }
    // Three-step chains on the first controls: C(4k) -> C(4k+1) -> C(4k+2) -> C(4k+3).
    for (int i = 0; i < control_count; i += 4)
        for (int step = 0; step < 3; ++step)
            type->child(control_name(i + step))
                ->set_value("Trigger.Chain", control_name(i + step + 1) + ".Chain");
}

// Calls of work(i) per processor second: the median of `runs` runs, each calling it in
// batches until least_seconds have passed. The index goes on from run to run.
template <class F>
double per_second(F&& work) {
    std::vector<double> rates;
    long long i = 0;
    for (int run = 0; run < runs; ++run) {
        const double start = bench::cpu_seconds();
        long long count = 0;
        double spent = 0;
        do {
            for (int n = 0; n < 10000; ++n, ++count) work(static_cast<int>(i++ % 1000000000));
            spent = bench::cpu_seconds() - start;
        } while (spent < least_seconds);
        rates.push_back(count / spent);
    }
    std::nth_element(rates.begin(), rates.begin() + runs / 2, rates.end());
    return rates[runs / 2];
}

// True when the figure is to be measured: named on the command line, or none named.
bool wanted(int argc, char** argv, const char* figure) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], figure) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    control_manager& manager = control_manager::instance();
    build_database(manager);
    std::vector<std::string> names;
    for (int i = 0; i < control_count; ++i) names.push_back(control_name(i));

    const auto made = std::chrono::steady_clock::now();
    for (const std::string& name : names) manager.get_control("Bench", name);
    const std::chrono::duration<double> creating = std::chrono::steady_clock::now() - made;

    const std::string typ = "Bench", value = "Value", state = "State", chain = "Chain";
    const std::vector<std::string> values = {"1", "22", "333", "4444"};
    const int chain_starts = control_count / 4;

    double plain = 0, triggered = 0, chained = 0, gets = 0, map_writes = 0;
    if (wanted(argc, argv, "plain"))
        plain = per_second([&](int i) { manager.set(typ, names[i % control_count], value, values[i & 3]); });
    if (wanted(argc, argv, "trigger"))
        triggered = per_second([&](int i) { manager.set(typ, names[i % control_count], state, values[i & 3]); });
    if (wanted(argc, argv, "chain"))
        chained = per_second([&](int i) { manager.set(typ, names[(i % chain_starts) * 4], chain, values[i & 3]); });
    std::size_t total = 0;
    if (wanted(argc, argv, "get"))
        gets = per_second([&](int i) { total += manager.get(typ, names[i % control_count], value).size(); });

    std::map<std::string, std::string> map;
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        keys.push_back(typ + "." + name + "." + value);
        map.emplace(keys.back(), std::string(1, '0'));
    }
    if (wanted(argc, argv, "map"))
        map_writes = per_second([&](int i) {
            auto it = map.find(keys[i % control_count]);
            if (it != map.end()) it->second = values[i & 3];
        });

    std::printf("controls created            : %d in %.3f s\n", control_count, creating.count());
    std::printf("median of %d runs of at least %.1f processor seconds each\n", runs, least_seconds);
    std::printf("plain writes                : %12.0f /s\n", plain);
    std::printf("writes with one trigger     : %12.0f /s\n", triggered);
    std::printf("writes with a 3-step chain  : %12.0f /s\n", chained);
    std::printf("gets                        : %12.0f /s (%zu bytes read)\n", gets, total);
    std::printf("std::map find-and-assign    : %12.0f /s\n", map_writes);
    if (plain > 0) std::printf("map / plain writes          : %12.2f x\n", map_writes / plain);
    return 0;
}
