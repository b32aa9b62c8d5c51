// The event recorders, which write tunnels, slowdowns, signals and speed boards
// into the cells, and the chainage sort of the kilometre-post references.
//
// Each recorder returns true when it recorded the record and false when it refused
// it; a refusal has already been recorded with registra_errore (number and the
// record's first position as chainage). Arguments passed by reference are the
// caller's variables: memo_montagna adjusts `tipo` and memo_segnale raises `tempo`.
#pragma once

#include <cstdint>
#include <string>

#include "model/track_model.h"

namespace binario {

// The provenance of the record being read (its line and file, its first number
// and what it is): made at its first write, the same one for all its writes.
uint32_t registrazione_corrente(modello& m, int32_t progressiva, const char* genere);
// Notes a write of registrazione r: the range da..a of `cosa`. Nothing for an
// empty range.
void annota_scrittura(modello& m, uint32_t r, bersaglio cosa, int64_t da, int64_t a,
                      uint8_t valore = 0);
// Notes that the record being read wrote the event now in cell c, so that a later
// conflict can name it; a cell whose event another record wrote is noted as overwritten.
void segna_origine(modello& m, int64_t c, int32_t progressiva, const char* genere);
// The event the last writer of cell c wrote there, 0 when none is known.
uint8_t evento_annotato(const modello& m, int64_t c);
// A related position for a diagnostic: registrazione r's file and line.
posizione_correlata correlata(const modello& m, const registrazione& r, std::string messaggio);
// Adds `p` to the diagnostic last kept, when the diagnostics grew past `prima`
// (the rules may have dropped it).
void correla_ultima(modello& m, size_t prima, posizione_correlata p);

// Records fault `numero` of a record refused because cell c is taken, with the
// record that took it as the fault's related position.
void registra_occupata(modello& m, int32_t numero, int32_t progressiva, std::string messaggio,
                       int64_t c);

// The event in cell c in an author's words, with the record that wrote it when
// known: "the approach step of the slowdown at 4150 m (t.txt:18)".
std::string chi_occupa(const modello& m, int64_t c);

// The approach marks (`marca`) one record writes: a signal's before the signal, a
// station's before its platform end. A mark of another value that another record
// wrote is replaced, as the format says; each record whose marks are replaced is
// warned about once (event-overwritten), with the cells.
class marche_avvicinamento {
  public:
    // `genere` says what writes them: "signal" or "station".
    marche_avvicinamento(modello& m, const char* genere, int32_t progressiva)
        : m_(m), genere_(genere), progressiva_(progressiva) {}
    // Writes `valore` into cell c's mark; c must be a cell of the model.
    void scrivi(int64_t c, uint8_t valore);
    // The warnings for the marks replaced, one per earlier record.
    void avvisa();

  private:
    struct sostituita {
        int64_t cella;
        uint32_t prima;  // the registrazione whose mark was replaced
    };
    modello& m_;
    const char* genere_;
    int32_t progressiva_;
    int n_ = 0;
    sostituita sostituite_[4]{};
};

// A value stored by its low 16 or 8 bits, as the format does; a warning names it
// when it does not fit, since the stored number is then another one.
int16_t basso16(modello& m, int64_t v, const std::string& cosa);
uint8_t basso8(modello& m, int64_t v, const std::string& cosa);

void progressive_ordina(modello& m);

bool memo_montagna(modello& m, int32_t& inizio, int32_t& fine, int32_t& tipo);

bool memo_rallentamento(modello& m, int32_t x, int32_t& v, int32_t& l, int32_t& f_tt, int32_t f_ta,
                        int32_t& d_v);

bool memo_segnale(modello& m, int32_t posizione, int32_t& sx, int32_t& s1, int32_t& s2, int32_t& s3,
                  int32_t& rapp, int32_t& dx, int32_t& d1, int32_t& d2, int32_t& d3,
                  int32_t& tempo);

bool memo_indicatori_v_max(modello& m, int32_t posizione, int32_t& vas, int32_t& vbs, int32_t& vcs,
                           int32_t& strisces, int32_t& vad, int32_t& vbd, int32_t& vcd,
                           int32_t& strisced);

}  // namespace binario
