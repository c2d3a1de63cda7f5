#pragma once

// The record of calls made to outside services. On this platform the services are stand-ins:
// each call is written to the log as one line and kept here, so the order of calls and their
// arguments can be checked.
#include <string>
#include <vector>

namespace services {

class ServiceLog {
public:
    static void record(std::string line);
    static const std::vector<std::string>& lines();
    static void clear();
};

} // namespace services
