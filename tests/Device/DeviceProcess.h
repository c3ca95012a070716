#pragma once

// Runs the real tamsio-device on a test's device root and collects what it prints.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace device_tests {

struct Outcome {
    int status { -1 };
    std::string out;
    std::string err;
};

// `environment` is added to the test's own; `input` becomes the command's standard input.
Outcome runDevice(const std::filesystem::path& root, const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment = {}, const std::string& input = {});

}
