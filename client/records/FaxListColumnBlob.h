// The stored form of a fax list's column order and widths: one little-endian int32 per column,
// as the profile keeps it. Every reader takes a value only when it fits the header it is for.
#pragma once

#include <vector>

#include "platform/kernel/types.h"

// The stored value's 32-bit entries; empty unless the value holds exactly `count` of them.
std::vector<int> DecodeColumnEntries(const BYTE* data, UINT length, int count);
std::vector<BYTE> EncodeColumnEntries(const std::vector<int>& entries);
// Whether `order` is a permutation of the columns 0 .. count-1: anything else would make the
// header point at columns it lacks.
bool IsColumnOrder(const std::vector<int>& order, int count);
