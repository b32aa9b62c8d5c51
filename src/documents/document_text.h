// The small text rules of the computed documents: fields padded to their column,
// chainages, clock times, capitals and the shortening of names. Every text here is
// Windows-1252 bytes, one byte a character, so a length is a width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace binario {

// The text padded with blanks to `larghezza`: after it, before it, or around it
// (the odd blank after). A text already wider is returned as it is.
std::string a_sinistra(std::string_view testo, size_t larghezza);
std::string a_destra(std::string_view testo, size_t larghezza);
std::string centrato(std::string_view testo, size_t larghezza);

// A chainage as kilometres "+" metres: 25500 gives "25+500", 0 gives "0+000".
std::string km_metri(int64_t progressiva);
// A chainage as the notes write it: 10300 gives "10,300".
std::string km_virgola(int64_t progressiva);
// A length in kilometres with up to three decimals, zeros dropped: 34100 gives
// "34,1", 6050 "6,05", 6000 "6".
std::string chilometri(int64_t metri);
// Whole metres with a dot between thousands: 4250 gives "4.250".
std::string metri_migliaia(int64_t metri);

// A clock time from seconds since midnight (taken modulo one day): "7.15", or
// "7.29.30" where the seconds are not zero.
std::string ora_minuti(int64_t secondi);

// Capitals of a Windows-1252 text: a-z and the accented small letters.
std::string maiuscole(std::string_view testo);

// A name made to fit `massimo` characters. It stays whole when it fits; otherwise
// its words of more than five letters are cut, from the last word backwards, to
// their first four letters and a dot ("BORGO MAGGIORE" to "BORGO MAGG."), until it
// fits; if even that is too long, the name is cut to massimo - 1 characters and a
// dot. Never empty when the name is not.
std::string accorcia_nome(std::string_view nome, size_t massimo);

// Two names joined by " - " within `massimo` characters: the longer of the two
// (the second on a tie) loses a word at a time by the rule above, and when it has
// none left to cut, the other; if that is still too long, a name that fits in half
// the room keeps its length and the other is cut to the rest, else both are cut to
// half the room each, with a dot.
std::string accorcia_coppia(std::string_view primo, std::string_view secondo, size_t massimo);

}  // namespace binario
