// Throughput of control_manager::set and ::get on a database of 10 000 controls, beside a
// std::map<std::string, std::string> find-and-assign of the same keys in the same run, in
// writes per processor second.
// Run by hand: build-*/bench/framework_bench
#include <chrono>
#include <cstdio>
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
constexpr int rounds = 2000000;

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

template <class F>
double per_second(int count, F&& work) {
    const double start = bench::cpu_seconds();
    for (int i = 0; i < count; ++i) work(i);
    return count / (bench::cpu_seconds() - start);
}

}  // namespace

int main() {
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

    const double plain = per_second(rounds, [&](int i) {
        manager.set(typ, names[i % control_count], value, values[i & 3]);
    });
    const double triggered = per_second(rounds / 4, [&](int i) {
        manager.set(typ, names[i % control_count], state, values[i & 3]);
    });
    const double chained = per_second(rounds / 8, [&](int i) {
        manager.set(typ, names[(i % chain_starts) * 4], chain, values[i & 3]);
    });
    std::size_t total = 0;
    const double gets = per_second(rounds, [&](int i) {
        total += manager.get(typ, names[i % control_count], value).size();
    });

    std::map<std::string, std::string> map;
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        keys.push_back(typ + "." + name + "." + value);
        map.emplace(keys.back(), std::string(1, '0'));
    }
    const double map_writes = per_second(rounds, [&](int i) {
        auto it = map.find(keys[i % control_count]);
        if (it != map.end()) it->second = values[i & 3];
    });

    std::printf("controls created            : %d in %.3f s\n", control_count, creating.count());
    std::printf("plain writes                : %12.0f /s\n", plain);
    std::printf("writes with one trigger     : %12.0f /s\n", triggered);
    std::printf("writes with a 3-step chain  : %12.0f /s\n", chained);
    std::printf("gets                        : %12.0f /s (%zu bytes read)\n", gets, total);
    std::printf("std::map find-and-assign    : %12.0f /s\n", map_writes);
    std::printf("map / plain writes          : %12.2f x\n", map_writes / plain);
    return 0;
}
