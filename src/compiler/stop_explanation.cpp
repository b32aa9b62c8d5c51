#include "compiler/stop_explanation.h"

#include <string>

#include "compiler/recorders.h"
#include "model/format_facts.h"

namespace binario {

namespace {

// The record that wrote the event of cell 1, in words ("the signal at 0 m"), or
// empty when no record is known for it.
std::string record_della_cella_1(const modello& m) {
    const registrazione* o = m.provenienza.autore(bersaglio::evento, 1);
    if (o == nullptr || o->file == 0 || evento_annotato(m, 1) != m.celle.at(1).evento) return {};
    // Its file and line go before the message: only the words are kept here.
    const std::string chi = chi_occupa(m, 1);
    return chi.substr(0, chi.rfind(" ("));
}

// Where the stop's record is: its file and line, when known.
void colloca_arresto(const modello& m, diagnostica& d) {
    if (record_della_cella_1(m).empty()) return;
    const registrazione& o = *m.provenienza.autore(bersaglio::evento, 1);
    d.file = m.nomi_file[o.file];
    d.riga = o.riga;
}

// What each stop found taken: the table slot and the cell value the stamping
// keeps for itself, and what it keeps them for.
struct posto_timbro {
    const char* campo_riga;  // the field of table row 85
    int32_t valore_riga;
    const char* campo_cella;  // the value of cell 1
    int32_t valore_cella;
    const char* quale;     // which value of cell 1
    const char* per_cosa;  // what the compile keeps it for
    const char* slot;      // what row 85's field holds
};

// Why the code-stamping step stopped, in the words of the model it found.
std::string spiegazione(const modello& m, int32_t numero) {
    const voce& riga_linea = m.tabella[binario::riga_linea];
    const cella& prima = m.celle.at(1);
    const posto_timbro p =
        numero == errore_timbro_presente
            ? posto_timbro{"intero1", riga_linea.intero1, "dato1",         prima.dato1,
                           "first",   "its marker 5121",  "the marker 610"}
            : posto_timbro{"codice",
                           riga_linea.codice,
                           "dato2",
                           prima.dato2,
                           "second",
                           "the competition code",
                           "the competition code"};
    if (p.valore_riga != 0)
        return "table row 85 already holds " + std::string(p.campo_riga) + " = " +
               std::to_string(p.valore_riga) + ", the slot of " + p.slot;
    if (const std::string chi = record_della_cella_1(m); !chi.empty())
        return chi + " falls into cell 1, the first 50 m of the line, and puts " + p.campo_cella +
               " = " + std::to_string(p.valore_cella) + " there, the value the compile keeps for " +
               p.per_cosa + "; move it further along the line";
    return "cell 1 (the first 50 m of the line) already holds " +
           std::string(evento_in_frase(prima.evento)) + " with " + p.campo_cella + " = " +
           std::to_string(p.valore_cella) + ", but the compile keeps the " + p.quale +
           " value of cell 1 for " + p.per_cosa +
           "; move the record that falls into cell 1 further along the line";
}

}  // namespace

diagnostica spiega_arresto(const modello& m, int32_t numero) {
    diagnostica d;
    d.numero = numero;
    d.messaggio = spiegazione(m, numero);
    colloca_arresto(m, d);
    return d;
}

}  // namespace binario
