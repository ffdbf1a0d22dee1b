// The standard library headers most of our libraries include, precompiled once and included ahead
// of every library source (a quarter of a library file's compile time). Only standard headers
// belong here: a header of our own would rebuild every library whenever it changes.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
