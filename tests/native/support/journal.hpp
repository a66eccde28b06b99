// One ordered record of what the fakes were asked to do, shared by the fake
// shell and the simulated desktop so tests can check the order across both.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvik::testing {

struct Journal {
    std::vector<std::string> entries;
    // Sees each entry as it is made, before the operation it names runs.
    std::function<void(const std::string&)> observer;
    void add(std::string entry) {
        if (observer) observer(entry);
        entries.push_back(std::move(entry));
    }
    void clear() { entries.clear(); }
};

}  // namespace orvik::testing
