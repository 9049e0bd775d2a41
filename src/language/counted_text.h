#pragma once
// A number with its noun, in the plural form the window's language asks
// for: the translation's forms where one is loaded, English's one and many
// otherwise ("1 device", "3 devices").
#include <cstdint>
#include <optional>

#include <QString>

namespace qz::app {

enum class TCountedNoun { Device, Change, Reading, Ping, Write, Line, Octet };

QString CountedText(uint64_t count, TCountedNoun noun);

// The plural form of source ("%n ...", marked QT_TRANSLATE_N_NOOP in
// context) for count, where a translation has it.
std::optional<QString> TranslatedCount(const char* context, const char* source, uint64_t count);

}  // namespace qz::app
