// The scan hand-off: a scan message waits for the scan handler as the binary value
// "ScanMsgData_<n>" under the settings key of the local machine; the handler takes it and
// deletes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

std::string scanValueName(int number);
bool scanValueExists(const std::string& key, const std::string& valueName);
// 1 when the value was written as REG_BINARY (the key made when missing), else 0.
int writeRegistryBinary(HKEY root, const std::string& subKey, const std::string& valueName, const void* data,
                        size_t size);
// Makes the key with security attributes that let only its owner write it. 1 on success.
int createKeyWithEveryone(HKEY root, const std::string& subKey, HKEY* key);
// The value's bytes, the value deleted; nullopt when there is no such value.
std::optional<std::vector<uint8_t>> takeScanValue(const std::string& key, const std::string& valueName);
