// The track model: everything one compile builds and the compiled files carry.
// One plain struct, created by the caller and passed by reference to every step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/format_facts.h"
#include "model/track_plan.h"

namespace binario {

// One 50-metre cell of the line. Field order is the order of the cell file.
struct cella {
    uint8_t evento = 0;
    int16_t dato1 = 0;
    int16_t dato2 = 0;
    int16_t dato3 = 0;
    int16_t dato4 = 0;
    uint8_t tempo = 0;
    uint8_t marca = 0;
    uint8_t galleria = 0;
    uint8_t velocita = 0;
    uint8_t pendenza = 0;
    uint8_t aderenza = 0;
};

// One row of the table: stations, board texts and the general rows 81 to 86.
struct voce {
    uint8_t genere = 0;
    int32_t valore1 = 0;
    int32_t valore2 = 0;
    int32_t valore3 = 0;
    uint8_t stato = 0;
    std::string testo;  // Windows-1252 bytes
    int16_t intero1 = 0;
    int16_t intero2 = 0;
    int16_t intero3 = 0;
    int16_t intero4 = 0;
    int16_t intero5 = 0;
    uint8_t ottetto1 = 0;
    uint8_t ottetto2 = 0;
    uint8_t ottetto3 = 0;
    uint8_t ottetto4 = 0;
    int32_t codice = 0;
};

// Another record a diagnostic concerns: the one whose event or marks were
// overwritten, the one that took a cell. Shown by the language server, never printed.
struct posizione_correlata {
    std::string file;  // source file name, as diagnostica::file
    int32_t riga = 0;
    std::string messaggio;  // short English message
};

// One fault, warning or note found while compiling, in the order found.
struct diagnostica {
    bool avviso = false;                 // a warning or a note: changes nothing in the compile
    int32_t numero = 0;                  // error number (0 for warnings)
    std::optional<int32_t> progressiva;  // chainage, where one belongs to the fault
    std::string file;                    // source file name, empty for faults of later steps
    int32_t riga = 0;                    // line of the record in that file, 0 when none
    std::string messaggio;               // short English message
    bool nota = false;                   // a note: information, never counted as a warning
    bool dopo_arresto = false;           // found after the error that stopped the load
    const char* nome = "";               // stable name of a warning or note, "" for faults
    int32_t colonna = 0;                 // column in that line (characters, from 1), 0 when none
    std::vector<posizione_correlata> correlate{};  // the other records it concerns
};

// What is kept of the diagnostics. Past `massimo` kept ones, further warnings and
// faults are only counted, so that a file of millions of slips takes no memory for
// them; the first fault is kept whatever the count.
struct regole_diagnostiche {
    size_t massimo = 100;             // 0: no limit
    bool avvisi = true;               // false: warnings and notes are dropped
    std::vector<std::string> spenti;  // names of warnings that are dropped
};

struct conteggio_diagnostiche {
    int64_t errori = 0;  // all faults, kept or not
    int64_t avvisi = 0;  // all warnings kept or not (not those dropped by the rules)
    int64_t note = 0;
    int64_t errori_omessi = 0;  // counted past the limit, not kept
    int64_t avvisi_omessi = 0;  // warnings counted past the limit
    int64_t note_omesse = 0;
};

// Provenance: what each record of the description files wrote into the model, and
// which later record overwrote what. Kept beside the cells for the messages about a
// conflict and for the tools that explain a compile (hover, related records, the
// view's labels); never written to the compiled files.
//
// What a write reached. Cells, table rows, tunnel entries and plan metres are
// indices of their own arrays.
enum class bersaglio : uint8_t {
    evento,      // a cell's event
    marca,       // a cell's approach mark
    velocita,    // the speed limit of a range of cells
    pendenza,    // the gradient of a range of cells
    aderenza,    // the adhesion of a range of cells
    galleria,    // the tunnel mark of a range of cells
    voce,        // a table row
    gallerie,    // an entry of inizio_gallerie / fine_gallerie
    planimetria  // the metres of the plan a curve shapes
};

// One record that wrote something: where it stands and what it is.
struct registrazione {
    int32_t riga = 0;         // line of the record in its file
    int32_t colonna = 0;      // column of its keyword (characters, from 1), 0 when not known
    int32_t progressiva = 0;  // the record's first number (its chainage)
    uint8_t file = 0;         // 1 the line file, 2 the train file
    const char* genere = "";  // what the record is, as the loader names it ("signal")
};

// One write of a record: a range da..a (both included) of what it reached, with
// the value written where one code says it (the event, the mark).
struct scrittura {
    uint32_t registrazione = 0;  // index into registrazioni
    int32_t da = 0;
    int32_t a = 0;
    bersaglio cosa = bersaglio::evento;
    uint8_t valore = 0;
};

// A cell's event or mark that a record wrote where another one had written.
struct sovrascrittura {
    int32_t cella = 0;
    bersaglio cosa = bersaglio::evento;
    uint32_t prima = 0;  // the earlier record (index into registrazioni)
    uint32_t dopo = 0;   // the later one
};

constexpr uint32_t nessuna_registrazione = UINT32_MAX;

struct registro_provenienza {
    std::vector<registrazione> registrazioni;  // in the order they first wrote
    std::vector<scrittura> scritture;          // in the order written
    std::vector<sovrascrittura> sovrascritture;
    // The last writer of each cell's event and mark (index into registrazioni,
    // nessuna_registrazione when none); same indices as celle. They say again what
    // scritture say, for the lookups that a compile makes at every conflict.
    std::vector<uint32_t> autore_evento;
    std::vector<uint32_t> autore_marca;
    // The record being read: its registrazione is made at its first write.
    bool record_aperto = false;
    int32_t colonna_corrente = 0;  // the column of the keyword being read

    // The writer of cell c's event or mark, or nullptr.
    const registrazione* autore(bersaglio cosa, int64_t c) const {
        const std::vector<uint32_t>& v = cosa == bersaglio::marca ? autore_marca : autore_evento;
        if (c < 0 || c >= static_cast<int64_t>(v.size())) return nullptr;
        const uint32_t r = v[static_cast<size_t>(c)];
        return r == nessuna_registrazione ? nullptr : &registrazioni[r];
    }
    // The registrazione of a record at a file's line, or nullptr when it wrote nothing.
    const registrazione* del_record(uint8_t file, int32_t riga) const;
    uint32_t indice(const registrazione& r) const {
        return static_cast<uint32_t>(&r - registrazioni.data());
    }
    // Calls f(scrittura) for each write of registrazione r.
    template <class F>
    void per_scrittura(uint32_t r, F&& f) const {
        for (const scrittura& w : scritture)
            if (w.registrazione == r) f(w);
    }
    // Sizes the per-cell writers to n cells, none known.
    void dimensiona(size_t n) {
        autore_evento.assign(n, nessuna_registrazione);
        autore_marca.assign(n, nessuna_registrazione);
    }
    void svuota() { *this = registro_provenienza{}; }
};

constexpr int massimo_gallerie = 80;

struct modello {
    // Scalars
    std::string linea;
    std::string treno;
    int32_t compila_planimetria = 0;
    std::string riga;
    int32_t lunghezza_estesa = 0;
    int32_t ultima_cella = 0;
    int32_t errore_numero = 0;
    int32_t errore_progressiva = 0;
    int32_t risposta = 0;

    // Arrays
    std::vector<cella> celle;  // 0 to ultima_cella; empty until the line length is read
    planimetria_metrica planimetria;
    std::array<voce, numero_voci> tabella{};
    // The line of each table row's record in its file (stations), 0 when none.
    std::array<int32_t, numero_voci> righe_voci{};
    std::array<int32_t, massimo_gallerie + 1> inizio_gallerie{};
    std::array<int32_t, massimo_gallerie + 1> fine_gallerie{};
    int32_t numero_gallerie = 0;

    // The faults and warnings of the compile, beside the error state, kept by the
    // rules and counted.
    std::vector<diagnostica> diagnostiche;
    regole_diagnostiche regole;
    conteggio_diagnostiche conteggio;
    // Set while the loader goes on after the stopping error, to find further ones.
    bool in_diagnosi = false;
    // The longest line the loader takes (error 1 above it); a load that read no
    // line length checks its records against it. Lowered only by tools that
    // explore short lines, where each input must cost little.
    int32_t lunghezza_massima = 1000000;
    // What each record wrote, and the two files' names (1 line, 2 train).
    registro_provenienza provenienza;
    std::array<std::string, 3> nomi_file{};
    uint8_t file_corrente = 0;
    // Where the record being read comes from, for the diagnostics.
    std::string sorgente_corrente;
    int32_t riga_corrente = 0;

    bool cella_valida(int64_t i) const { return i >= 0 && i < static_cast<int64_t>(celle.size()); }
};

// A cell is free when it holds nothing or only a tunnel mark.
inline bool cella_libera(const cella& c) {
    return c.evento == evento_nessuno || c.evento == evento_galleria;
}

// Records a fault: the error state keeps the last number (and its chainage, when
// one belongs to it); the diagnostics keep them all, with the current source line.
void registra_errore(modello& m, int32_t numero, std::optional<int32_t> progressiva,
                     std::string messaggio);
// The same for a fault at a line and column of the current source.
void registra_errore_in(modello& m, int32_t numero, int32_t riga, int32_t colonna,
                        std::string messaggio);
// Records a warning under its stable name, which changes nothing else.
void registra_avviso(modello& m, const char* nome, std::string messaggio, int32_t riga = -1);
// Records a note: information that is no warning.
void registra_nota(modello& m, const char* nome, std::string messaggio, int32_t riga = -1,
                   int32_t colonna = 0);
// Whether a warning of that name would be kept or counted (not turned off).
bool avviso_attivo(const modello& m, const char* nome);
// Keeps a diagnostic by the rules and counts it.
void aggiungi_diagnostica(modello& m, diagnostica d);
// Counts a diagnostic of that kind; true when the rules keep it (it is then the
// caller's to add, with tieni_avviso for a warning or note).
bool conta_diagnostica(modello& m, bool avviso, bool nota);
// Adds a warning or note already counted and kept.
void tieni_avviso(modello& m, bool nota, const char* nome, std::string messaggio, int32_t riga,
                  int32_t colonna = 0);

// As registra_avviso, with the message made by `testo()` only when the warning is
// kept: past the limit a warning costs a count, not a text, so a file of millions
// of slips is read about as fast as a clean one.
template <class Testo>
void registra_avviso_pigro(modello& m, const char* nome, Testo&& testo, int32_t riga = -1) {
    if (avviso_attivo(m, nome) && conta_diagnostica(m, true, false))
        tieni_avviso(m, false, nome, testo(), riga);
}

}  // namespace binario
