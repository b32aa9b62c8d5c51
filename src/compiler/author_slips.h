// Warnings about slips an author makes that the formats read without complaint:
// times of day out of order or out of range, stations without a name or with
// one name twice, a slowdown written backwards, a decimal comma, a line length
// in kilometres, a header that is nearly "[generale]", a file that is no text.
// Like every warning they change nothing in the compile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/loader_state.h"

namespace binario {

// A file in UTF-16, or with NUL bytes, is no description file: said at line 1,
// before whatever the loader makes of its bytes. True when it said so.
bool avvisa_file_non_testo(modello& m, std::string_view testo);

// A header close to "[generale]" in a file that has none; returns the text of
// the suggestion ("did you mean ...?") when `voce` is one, else empty.
std::string intestazione_vicina(std::string_view voce);

// A number right after the record's values, joined to the last one by a bare
// comma: "25,5" written for twenty-five and a half. Called for the item just read.
bool avvisa_virgola_decimale(stato_caricamento& s);

// The clock record's values, as read.
void controlla_orologio(stato_caricamento& s, int64_t ore, int64_t minuti, int64_t secondi);

// A station just read (its table row complete): its departure and arrival against
// the previous station's departure, its name against empty and against the names
// before it.
void controlla_stazione(stato_caricamento& s, const voce& r, int32_t progressiva);

// A slowdown whose length is negative.
void controlla_rallentamento(stato_caricamento& s, int32_t x, int32_t lunghezza);

// At the end of the train file: a clock that starts after the first departure.
void controlla_orologio_e_partenza(stato_caricamento& s);

// A record beyond the end of the line: warned at once, or kept for the end of
// the load when the line is shorter than a kilometre.
void avvisa_oltre_fine(stato_caricamento& s, int32_t p, const std::string& messaggio);
// At the end of the load: the kept ones, as one warning at the line length
// record and one note with their count when the length looks like kilometres,
// else one by one as they were found.
void emetti_oltre_fine(stato_caricamento& s);

}  // namespace binario
