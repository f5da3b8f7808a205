// Readers of the texts the updater sends with its status events.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// The percentage of a progress text: up to three digits followed by "%", at most 100.
// nullopt for anything else (null included).
std::optional<uint32_t> ParseProgressPercent(const char* text);

// percent of total, exact and without overflow for any 64-bit total (percent <= 100).
uint64_t PercentOf(uint64_t total, uint32_t percent);

// True when the text can stand as one manifest line: not null, not empty, no line break.
bool IsManifestLine(const char* text);

// The lines of a manifest from the stream's read position to its end, a trailing "\r"
// dropped. Empty lines are skipped; lines over 255 characters are left out and counted
// in *overlong (when given).
std::vector<std::string> ReadManifestLines(std::istream& manifest, std::size_t* overlong = nullptr);
