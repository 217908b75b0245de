#pragma once
// A table of cases for the checks built without Qt (natively and with
// MinGW-w64 for wine): a case fails by throwing, and the runner prints one
// line per case and a count.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace r2t6::plaincheck {

struct Failed {
    std::string what;
};

#define CHECK(cond)                                                                                       \
    do {                                                                                                  \
        if (!(cond)) throw ::r2t6::plaincheck::Failed{"line " + std::to_string(__LINE__) + ": " + #cond}; \
    } while (0)
#define CHECK_WHY(cond, why)                                                                                          \
    do {                                                                                                              \
        if (!(cond))                                                                                                  \
            throw ::r2t6::plaincheck::Failed{"line " + std::to_string(__LINE__) + ": " + #cond + " (" + (why) + ")"}; \
    } while (0)

struct Case {
    const char* name;
    std::function<void()> run;
};

// Runs the cases named in `only` (every case when it is empty). Returns the
// process status: 1 when a case failed or none ran.
inline int runCases(const std::vector<Case>& cases, const std::vector<std::string>& only = {}) {
    int failed = 0, ran = 0;
    for (const Case& c : cases) {
        if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end()) continue;
        ++ran;
        try {
            c.run();
            std::printf("PASS   %s\n", c.name);
        } catch (const Failed& f) {
            ++failed;
            std::printf("FAIL   %s: %s\n", c.name, f.what.c_str());
        } catch (const std::exception& e) {
            ++failed;
            std::printf("FAIL   %s: %s\n", c.name, e.what());
        }
        std::fflush(stdout);
    }
    std::printf("%d of %d cases passed\n", ran - failed, ran);
    return failed || ran == 0 ? 1 : 0;
}

}  // namespace r2t6::plaincheck
