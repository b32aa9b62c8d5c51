/*
 * Turns the numbers of tunnel, slowdown, signal and speed board records into values in the model's
 * cells, and logs in `m.provenienza` which record wrote what. The recorders of point events
 * convert a chainage to a cell, refuse it when it is off the line or taken, and only then write;
 * the tunnel recorder clips its range to the line instead. An event must be in its cell before
 * segna_origine runs, because that function copies it from the cell into the log. A later refusal
 * reads the log back through evento_annotato and chi_occupa to name the occupant. Approach marks
 * have their own author table and may be replaced, with the warnings held back until all marks of
 * the record are written.
 */
#include "compiler/recorders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "common/rounding.h"
#include "compiler/record_cells.h"

namespace binario {

namespace {

// Shared by the refusals here that have no number of their own: a cell off the line, one tunnel
// too many, and board speeds that do not fit 16 bits.
constexpr int32_t errore_fuori_linea = errore_caricamento;

// The highest cell index that may be read or written: ultima_cella, unless the
// array is shorter than that.
int64_t ultima_scrivibile(const modello& m) {
    // The size is made signed before 1 is taken off, so an empty array gives -1 and sulla_linea
    // rejects every index, where an unsigned size would wrap to a huge limit.
    return std::min<int64_t>(m.ultima_cella, static_cast<int64_t>(m.celle.size()) - 1);
}

// The gate for cella_di: indices are computed in 64 bits and may be negative or past the end, so a
// cell is tested here, or its range clipped to the same limits, before it is accessed.
bool sulla_linea(const modello& m, int64_t c) {
    return c >= 0 && c <= ultima_scrivibile(m);
}

// Does no range check: a negative index would become a huge size_t. Callers must have established
// that c is a cell of the model.
cella& cella_di(modello& m, int64_t c) {
    return m.celle[static_cast<size_t>(c)];
}
const cella& cella_di(const modello& m, int64_t c) {
    return m.celle[static_cast<size_t>(c)];
}

std::string testo(int64_t v) {
    return std::to_string(v);
}

std::string fuori_linea(const std::string& cosa, int64_t c, const modello& m) {
    return cosa + " cell " + testo(c) + " is outside the line (cells 0 to " +
           testo(ultima_scrivibile(m)) + ")";
}

// Reads the cell through chi_occupa, so c must already have passed sulla_linea; the recorders
// therefore test the line first and occupancy second.
std::string occupata(const std::string& cosa, int64_t c, const modello& m) {
    return cosa + " cell " + testo(c) + " is already taken by " + chi_occupa(m, c);
}

// Moves the three values of one kilometre-post reference as a whole.
struct riferimento {
    int32_t v1 = 0;
    int32_t v2 = 0;
    int32_t v3 = 0;
};

riferimento leggi_riferimento(const voce& r) {
    return {r.valore1, r.valore2, r.valore3};
}

void scrivi_riferimento(voce& r, const riferimento& x) {
    r.valore1 = x.v1;
    r.valore2 = x.v2;
    r.valore3 = x.v3;
}

// Where a record lies, after its description: in the file being read the line
// says enough; otherwise the other file's name too.
std::string dove_record(const modello& m, uint8_t file, int32_t riga) {
    if (file == m.file_corrente) return " (line " + testo(riga) + ")";
    const std::string& nome = m.nomi_file[file];
    // With no separator in the name, find_last_of returns npos, and npos + 1 wraps to 0, so the
    // whole name is kept.
    const std::string base = nome.substr(nome.find_last_of("/\\") + 1);
    return " (" + base + ", line " + testo(riga) + ")";
}

}  // namespace

// The last entry is reused while record_aperto is set and both line and file still match;
// otherwise a new one is appended. `progressiva` and `genere` count only when the entry is made: a
// later call for the same record gets the first entry unchanged.
uint32_t registrazione_corrente(modello& m, int32_t progressiva, const char* genere) {
    registro_provenienza& p = m.provenienza;
    if (p.record_aperto && !p.registrazioni.empty()) {
        const registrazione& u = p.registrazioni.back();
        if (u.riga == m.riga_corrente && u.file == m.file_corrente)
            return static_cast<uint32_t>(p.registrazioni.size() - 1);
    }
    registrazione r;
    r.riga = m.riga_corrente;
    r.colonna = p.colonna_corrente;
    r.progressiva = progressiva;
    r.file = m.file_corrente;
    r.genere = genere;
    p.registrazioni.push_back(r);
    p.record_aperto = true;
    // An index is handed out and not a pointer, since a later push_back may move the entries.
    return static_cast<uint32_t>(p.registrazioni.size() - 1);
}

void annota_scrittura(modello& m, uint32_t r, bersaglio cosa, int64_t da, int64_t a,
                      uint8_t valore) {
    // Clipped ranges may come out empty, so a < da is a normal input here and callers need not
    // test for it.
    if (r == nessuna_registrazione || a < da) return;
    m.provenienza.scritture.push_back(
        {r, static_cast<int32_t>(da), static_cast<int32_t>(a), cosa, valore});
}

void segna_origine(modello& m, int64_t c, int32_t progressiva, const char* genere) {
    registro_provenienza& p = m.provenienza;
    // A cell without a slot in the author table is passed over silently, before a registration is
    // made for it.
    if (c < 0 || c >= static_cast<int64_t>(p.autore_evento.size())) return;
    const uint32_t r = registrazione_corrente(m, progressiva, genere);
    uint32_t& autore = p.autore_evento[static_cast<size_t>(c)];
    // A record writing the same cell twice is no overwrite: a slowdown whose start and end share a
    // cell arrives here a second time with autore == r.
    if (autore != nessuna_registrazione && autore != r)
        p.sovrascritture.push_back({static_cast<int32_t>(c), bersaglio::evento, autore, r});
    autore = r;
    // The event is read from the cell itself, so the caller must have stored it already; called
    // earlier, this would log the previous event and evento_annotato would later disagree with the
    // cell.
    annota_scrittura(m, r, bersaglio::evento, c, c, m.celle[static_cast<size_t>(c)].evento);
}

// Takes the cell's author, then searches the write log from the newest entry back for that
// author's event write on this cell. Comparing `da` alone is enough because segna_origine logs
// events as ranges of one cell.
uint8_t evento_annotato(const modello& m, int64_t c) {
    const registrazione* r = m.provenienza.autore(bersaglio::evento, c);
    if (r == nullptr) return 0;
    const uint32_t i = m.provenienza.indice(*r);
    const auto& w = m.provenienza.scritture;
    for (size_t j = w.size(); j-- > 0;)
        if (w[j].registrazione == i && w[j].cosa == bersaglio::evento && w[j].da == c)
            return w[j].valore;
    return 0;
}

posizione_correlata correlata(const modello& m, const registrazione& r, std::string messaggio) {
    return {m.nomi_file[r.file], r.riga, std::move(messaggio)};
}

void correla_ultima(modello& m, size_t prima, posizione_correlata p) {
    if (m.diagnostiche.size() > prima) m.diagnostiche.back().correlate.push_back(std::move(p));
}

void registra_occupata(modello& m, int32_t numero, int32_t progressiva, std::string messaggio,
                       int64_t c) {
    const size_t prima = m.diagnostiche.size();
    registra_errore(m, numero, progressiva, std::move(messaggio));
    // The author is named only if the event it logged is still the one in the cell. Events stored
    // without segna_origine, such as those memo_montagna puts in tunnels, thus get no related
    // position instead of a wrong one.
    if (const registrazione* o = m.provenienza.autore(bersaglio::evento, c);
        o != nullptr && evento_annotato(m, c) == cella_di(m, c).evento)
        correla_ultima(m, prima, correlata(m, *o, "the record that took the cell"));
}

// Names the record only when the log has an author with a file number other than 0 and its logged
// event matches the cell; otherwise it falls back to the plain event name and number. c must be a
// cell of the model.
std::string chi_occupa(const modello& m, int64_t c) {
    const uint8_t evento = cella_di(m, c).evento;
    const registrazione* o = m.provenienza.autore(bersaglio::evento, c);
    if (o == nullptr || evento_annotato(m, c) != evento || o->file == 0) {
        const char* nome = nome_evento_cella(evento);
        return std::string(nome ? nome : "an unknown event") + " (event " + testo(evento) + ")";
    }
    const std::string a = " at " + testo(o->progressiva) + " m";
    std::string cosa;
    switch (evento) {
        case evento_segnale:
            cosa = "the signal" + a;
            break;
        case evento_fine_rallentamento:
            cosa = "the end board of the slowdown" + a;
            break;
        case evento_inizio_rallentamento:
            cosa = "the start board of the slowdown" + a;
            break;
        case evento_avviso_rallentamento:
            cosa = "the warning board of the slowdown" + a;
            break;
        case evento_passo_avviso:
            cosa = "an approach step of the slowdown" + a;
            break;
        case evento_indicatori_velocita:
            cosa = "the speed boards" + a;
            break;
        case evento_stazione:
            cosa = "the mark of the station" + a;
            break;
        case evento_codice:
        case evento_codice_senza_valore:
            cosa = "the code mark" + a;
            break;
        case evento_cartello:
            cosa = "the direction board" + a;
            break;
        default:
            cosa =
                std::string(nome_evento_cella(evento) ? nome_evento_cella(evento) : "an event") + a;
    }
    return cosa + dove_record(m, o->file, o->riga);
}

// Updates the author table and the overwrite log, then stores the mark. A cell beyond the author
// table still gets its mark, only without provenance.
void marche_avvicinamento::scrivi(int64_t c, uint8_t valore) {
    cella& z = cella_di(m_, c);
    registro_provenienza& p = m_.provenienza;
    if (c < static_cast<int64_t>(p.autore_marca.size())) {
        const uint32_t r = registrazione_corrente(m_, progressiva_, genere_);
        uint32_t& autore = p.autore_marca[static_cast<size_t>(c)];
        if (autore != nessuna_registrazione && autore != r) {
            p.sovrascritture.push_back({static_cast<int32_t>(c), bersaglio::marca, autore, r});
            // Every change of author is logged above, but a warning is due only if a mark is
            // really lost: an empty mark or one of equal value is left out. The bound matches the
            // four slots of sostituite_, one for each approach mark of a record.
            if (z.marca != 0 && z.marca != valore && n_ < 4) sostituite_[n_++] = {c, autore};
        }
        autore = r;
        annota_scrittura(m_, r, bersaglio::marca, c, c, valore);
    }
    // Stored last, because the test above needs the mark that was there before.
    z.marca = valore;
}

// Call it once, after the last scrivi: the entries are not cleared, so a second call would repeat
// the warnings. Replaced marks are grouped by earlier record, so two signals losing two marks each
// give two warnings with two cells each.
void marche_avvicinamento::avvisa() {
    const auto di = [](const char* genere) {
        return std::string_view(genere) == "signal" ? "the signal" : "the station";
    };
    const registro_provenienza& p = m_.provenienza;
    for (int i = 0; i < n_; ++i) {
        const uint32_t prima = sostituite_[i].prima;
        bool gia_detto = false;
        // An earlier index with the same record means its warning, which already listed all its
        // cells, has been given.
        for (int j = 0; j < i; ++j) gia_detto = gia_detto || sostituite_[j].prima == prima;
        if (gia_detto) continue;
        const registrazione o = p.registrazioni[prima];
        std::string celle;
        int quante = 0;
        for (int j = i; j < n_; ++j) {
            if (sostituite_[j].prima != prima) continue;
            if (quante > 0) celle += ", ";
            celle += testo(sostituite_[j].cella);
            ++quante;
        }
        // Counted before the warning is registered, so that correla_ultima can tell whether it was
        // kept and does not attach the position to an older diagnostic.
        const size_t n = m_.diagnostiche.size();
        registra_avviso(m_, "event-overwritten",
                        "the approach marks of " + std::string(di(genere_)) + " at chainage " +
                            testo(progressiva_) + " replace those of " + di(o.genere) + " at " +
                            testo(o.progressiva) + " m" + dove_record(m_, o.file, o.riga) +
                            (quante == 1 ? " in cell " : " in cells ") + celle);
        correla_ultima(m_, n,
                       correlata(m_, o,
                                 std::string("the record whose approach marks are replaced (") +
                                     (quante == 1 ? "cell " : "cells ") + celle + ")"));
    }
}

// For example 40000 is stored as -25536, with a warning. The parameter is 64 bits wide so that
// callers can pass products such as s1 x 10 + d1 before they are cut.
int16_t basso16(modello& m, int64_t v, const std::string& cosa) {
    const auto b = static_cast<int16_t>(v);
    if (b != v)
        registra_avviso(m, "value-truncated",
                        cosa + " " + testo(v) +
                            " does not fit 16 bits (-32768 to 32767); it is "
                            "stored by its low bits as " +
                            testo(b));
    return b;
}

// For example 300 is stored as 44 and -1 as 255, each with a warning.
uint8_t basso8(modello& m, int64_t v, const std::string& cosa) {
    const auto b = static_cast<uint8_t>(v);
    if (b != v)
        registra_avviso(m, "value-truncated",
                        cosa + " " + testo(v) +
                            " does not fit a byte (0 to 255); it is stored "
                            "by its low bits as " +
                            testo(b));
    return b;
}

// Sorts by first value when the first values do not sum to 0, otherwise picks an order from the
// second values. If neither gives a leader, all three references are cleared. For first values 5,
// 9, 5 in rows 81, 82, 83, row 82 leads, then row 83, then row 81.
void progressive_ordina(modello& m) {
    const riferimento a = leggi_riferimento(m.tabella[riga_progressiva_tre]);
    const riferimento b = leggi_riferimento(m.tabella[riga_progressiva_due]);
    const riferimento c = leggi_riferimento(m.tabella[riga_progressiva_uno]);
    std::array<riferimento, 3> nuovo{a, b, c};

    // Summed in 64 bits, as three int32_t values could overflow.
    const int64_t somma = int64_t{a.v1} + b.v1 + c.v1;
    if (somma != 0) {
        // Rows in their old order 81, 82, 83; the strictly greatest first value leads.
        const std::array<riferimento, 3> vecchi{a, b, c};
        std::optional<int> primo;
        // At most one row can be strictly greater than both others, so `primo` is set once or not
        // at all. First values 100, 300, 300 have no such row, and all three references are
        // cleared.
        for (int r = 0; r < 3; ++r) {
            bool maggiore = true;
            for (int o = 0; o < 3; ++o) {
                if (o != r && !(vecchi[r].v1 > vecchi[o].v1)) maggiore = false;
            }
            if (maggiore) primo = r;
        }
        if (!primo) {
            nuovo = {};
        } else {
            // The other two in ascending old row number: on equal first values the
            // one from the higher row goes second.
            int basso = -1;
            int alto = -1;
            // Skipping the leader leaves exactly two rows, so both `basso` and `alto` are valid
            // indices after the loop.
            for (int r = 0; r < 3; ++r) {
                if (r == *primo) continue;
                if (basso < 0) {
                    basso = r;
                } else {
                    alto = r;
                }
            }
            const bool alto_secondo = vecchi[alto].v1 >= vecchi[basso].v1;
            nuovo[0] = vecchi[*primo];
            nuovo[1] = alto_secondo ? vecchi[alto] : vecchi[basso];
            nuovo[2] = alto_secondo ? vecchi[basso] : vecchi[alto];
        }
    } else if (c.v2 > 0) {
        // With no first values to go by, the first row with a positive second value decides, tried
        // in the order 83, 82, 81; each case fixes the order of all three rows.
        nuovo = {c, b, a};
    } else if (b.v2 > 0) {
        nuovo = {b, a, c};
    } else if (a.v2 > 0) {
        // Already in order.
    } else {
        nuovo = {};
    }

    for (riferimento& r : nuovo) {
        // Done after the sorting, so the tests on the second value above see the numbers as
        // written. The sum is taken in 64 bits to keep the addition itself from overflowing.
        if (r.v3 == 1) r.v2 = static_cast<int32_t>(int64_t{r.v2} + 100);
    }
    scrivi_riferimento(m.tabella[riga_progressiva_tre], nuovo[0]);
    scrivi_riferimento(m.tabella[riga_progressiva_due], nuovo[1]);
    scrivi_riferimento(m.tabella[riga_progressiva_uno], nuovo[2]);
}

// Tunnels are numbered from 1, so slot 0 of the two arrays is not filled here. A refusal for too
// many tunnels comes before anything is changed. Of the arguments passed by reference only `tipo`
// is modified.
bool memo_montagna(modello& m, int32_t& inizio, int32_t& fine, int32_t& tipo) {
    const int32_t n = m.numero_gallerie + 1;
    if (n < 1 || n > massimo_gallerie) {
        registra_errore(m, errore_fuori_linea, inizio,
                        "tunnel at chainage " + testo(inizio) + ": more than " +
                            testo(massimo_gallerie) + " tunnels");
        return false;
    }

    // A type above 10 carries a flag: 13 means type 3 with tunnel events in its cells, while 10
    // itself is a plain type.
    const bool segnata = tipo > 10;
    if (segnata) tipo -= 10;

    m.numero_gallerie = n;
    m.inizio_gallerie[static_cast<size_t>(n)] = inizio;
    m.fine_gallerie[static_cast<size_t>(n)] = fine;
    bool vicina = false;
    if (n > 1) {
        // Needs the new start already stored above; widened to 64 bits so that extreme chainages
        // cannot overflow the difference.
        const int64_t distacco = int64_t{m.inizio_gallerie[static_cast<size_t>(n)]} -
                                 m.fine_gallerie[static_cast<size_t>(n - 1)];
        // The limit is inclusive: after a tunnel ending at 1000, one starting at 1150 is close and
        // one at 1151 is not. An overlap gives a negative distance and so counts as close too.
        vicina = distacco <= 150;
        if (distacco < 0)
            registra_avviso(m, "tunnel-overlap",
                            "tunnel at chainage " + testo(inizio) +
                                " starts before the previous tunnel ends at " +
                                testo(m.fine_gallerie[static_cast<size_t>(n - 1)]) +
                                ": it is given type 3, and the cells they share are this "
                                "tunnel's");
    }
    // A tunnel close to the one before takes type 3 whatever was written: only a type
    // that is stored can lose bits.
    if (vicina)
        tipo = 3;
    else if (tipo != static_cast<uint8_t>(tipo))
        basso8(m, tipo, "tunnel at chainage " + testo(inizio) + ": type");

    // Cells are counted 1, 2, 3, ... from the first cell of the range, whether or
    // not they lie on the line; only those on the line are written.
    const int64_t prima = cella_profilo(inizio);
    // A tunnel ending at 1000 m has 19 as its last cell (1000 / 50 - 1).
    const int64_t ultima = arrotonda(static_cast<double>(fine) / metri_cella - 1.0);
    const int64_t da = std::max<int64_t>(prima, 0);
    const int64_t a = std::min<int64_t>(ultima, ultima_scrivibile(m));
    for (int64_t c = da; c <= a; ++c) {
        cella& z = cella_di(m, c);
        z.galleria = static_cast<uint8_t>(tipo);
        // Counted from the unclipped first cell, so clipping does not shift the pattern. With
        // `prima` 20 the events fall in cells 23, 27, 31 and so on; with `prima` -2 the first
        // falls in cell 1.
        const int64_t conto = c - prima + 1;
        // Only an empty cell takes the tunnel event, so signals, boards and other events already
        // there survive. The author table is not touched.
        if (segnata && conto % 4 == 0 && z.evento == evento_nessuno) z.evento = evento_galleria;
    }
    // Made even when no cell lies on the line: the tunnel is still counted and logged, and
    // annota_scrittura drops the empty cell range.
    const uint32_t r = registrazione_corrente(m, inizio, "tunnel");
    annota_scrittura(m, r, bersaglio::gallerie, n, n);
    annota_scrittura(m, r, bersaglio::galleria, da, a, static_cast<uint8_t>(tipo));
    return true;
}

// Works out all cells first, then tests that they lie on the line, then that the board cells are
// free, and writes after that. `f_ta` is passed by value, so clearing it below does not reach the
// caller.
bool memo_rallentamento(modello& m, int32_t x, int32_t& v, int32_t& l, int32_t& f_tt, int32_t f_ta,
                        int32_t& d_v) {
    const std::string chi = "slowdown at chainage " + testo(x) + ":";
    const bool avviso = ha_avviso_rallentamento(x);
    // Without a warning board there is nothing for the approach steps to precede. A slowdown at
    // 1500 has neither; one at 1501 has its board at chainage 301.
    if (!avviso) f_ta = 0;
    const int64_t s = cella_evento(x);
    const int64_t e = cella_evento(int64_t{x} + l);
    // The 0 is only a filler: `w` is used only where `avviso` holds. In the same way `passo` is
    // used only while `f_ta` is not 0.
    const int64_t w = avviso ? cella_avviso_rallentamento(x) : 0;
    const int64_t passo = cella_passo_avviso(x);

    // Every cell the record may write must lie on the line before anything is written.
    if (avviso && !sulla_linea(m, w)) {
        registra_errore(m, errore_fuori_linea, x, fuori_linea(chi + " warning board", w, m));
        return false;
    }
    if (!sulla_linea(m, s)) {
        registra_errore(m, errore_fuori_linea, x, fuori_linea(chi + " start", s, m));
        return false;
    }
    if (!sulla_linea(m, e)) {
        registra_errore(m, errore_fuori_linea, x, fuori_linea(chi + " end", e, m));
        return false;
    }
    if (f_ta != 0) {
        // The four steps are consecutive cells, so testing both ends covers them all: for `passo`
        // 20 these are cells 20 and 17.
        for (int64_t c : {passo, passo - (passi_avviso - 1)}) {
            if (!sulla_linea(m, c)) {
                registra_errore(m, errore_fuori_linea, x,
                                fuori_linea(chi + " approach step", c, m));
                return false;
            }
        }
    }

    if (avviso && !cella_libera(cella_di(m, w))) {
        registra_occupata(m, errore_avviso_occupato, x, occupata(chi + " warning board", w, m), w);
        return false;
    }
    if (!cella_libera(cella_di(m, s))) {
        registra_occupata(m, errore_inizio_occupato, x, occupata(chi + " start", s, m), s);
        return false;
    }
    // All occupancy tests on the boards precede the first write, so a start and end in the same
    // cell do not make the record refuse itself.
    if (!cella_libera(cella_di(m, e))) {
        registra_occupata(m, errore_fine_occupata, x, occupata(chi + " end", e, m), e);
        return false;
    }

    // The values are checked once; the cells take their low bits.
    const int16_t v16 = basso16(m, v, chi + " speed v");
    const int16_t f_tt16 = basso16(m, f_tt, chi + " f_tt");
    const int16_t d_v16 = d_v != 0 ? basso16(m, d_v, chi + " d_v") : int16_t{0};
    if (s == e)
        registra_avviso(m, "event-overwritten",
                        chi + " its start and end fall into the same cell " + testo(s) +
                            " (length " + testo(l) + " m): the start board replaces the end board");
    // The end goes in before the start, so that in a shared cell the start board is the one that
    // remains.
    cella_di(m, e).evento = evento_fine_rallentamento;
    // With `d_v` 0 the cell's dato2 is left as it was, not set to 0.
    if (d_v != 0) cella_di(m, e).dato2 = d_v16;
    cella_di(m, s).evento = evento_inizio_rallentamento;
    if (d_v != 0) cella_di(m, s).dato2 = d_v16;
    if (avviso) {
        cella& z = cella_di(m, w);
        z.evento = evento_avviso_rallentamento;
        if (d_v != 0) z.dato2 = d_v16;
        z.dato1 = v16;
        segna_origine(m, w, x, "slowdown");
    }
    cella_di(m, s).dato1 = v16;
    cella_di(m, e).dato1 = v16;
    cella_di(m, s).dato3 = f_tt16;
    cella_di(m, e).dato3 = f_tt16;
    segna_origine(m, e, x, "slowdown");
    segna_origine(m, s, x, "slowdown");

    if (f_ta != 0) {
        // Tested in a pass of its own, so either all four steps are written or none. The boards
        // are already in their cells at this point.
        for (int64_t j = 0; j < passi_avviso; ++j) {
            if (!cella_libera(cella_di(m, passo - j))) {
                registra_occupata(m, errore_passo_avviso_occupato, x,
                                  occupata(chi + " approach step", passo - j, m), passo - j);
                return false;
            }
        }
        for (int64_t j = 0; j < passi_avviso; ++j) {
            cella& z = cella_di(m, passo - j);
            z.evento = evento_passo_avviso;
            // Numbered away from the warning board: with `passo` 20, cell 20 holds 1 and cell 17
            // holds 4.
            z.dato1 = static_cast<int16_t>(j + 1);
            if (d_v != 0) z.dato2 = static_cast<int16_t>(j + 1);
            segna_origine(m, passo - j, x, "slowdown");
        }
    }
    return true;
}

// Packs left and right values together in the cell, then lays the approach marks before it. Only
// the signal's own cell can refuse the record; the marks replace whatever marks are there.
bool memo_segnale(modello& m, int32_t posizione, int32_t& sx, int32_t& s1, int32_t& s2, int32_t& s3,
                  int32_t& rapp, int32_t& dx, int32_t& d1, int32_t& d2, int32_t& d3,
                  int32_t& tempo) {
    const std::string chi = "signal at chainage " + testo(posizione) + ":";
    const int64_t k = cella_evento(posizione);
    if (!sulla_linea(m, k)) {
        registra_errore(m, errore_fuori_linea, posizione, fuori_linea(chi, k, m));
        return false;
    }
    if (!cella_libera(cella_di(m, k))) {
        registra_occupata(m, errore_segnale_occupato, posizione, occupata(chi, k, m), k);
        return false;
    }

    cella& z = cella_di(m, k);
    z.evento = evento_segnale;
    // With sx 2 and dx 1 this is 7, and rapp 5 then gives 57 in dato4. The products here are 64
    // bits wide, so they are exact when basso16 checks them.
    const int64_t lato = int64_t{sx} * 3 + dx;
    z.dato4 = basso16(m, int64_t{rapp} * 10 + lato, chi + " rapp x 10 + sx x 3 + dx =");
    z.dato1 = basso16(m, int64_t{s1} * 10 + d1, chi + " s1 x 10 + d1 =");
    z.dato2 = basso16(m, int64_t{s2} * 10 + d2, chi + " s2 x 10 + d2 =");
    z.dato3 = basso16(m, int64_t{s3} * 10 + d3, chi + " s3 x 10 + d3 =");
    segna_origine(m, k, posizione, "signal");
    // Changes the caller's variable whatever `sx` is: 40 becomes 101, while 0 and values above 100
    // stay.
    if (tempo >= 1 && tempo <= 100) tempo = 101;
    // For any other `sx` the cell stores 0 and basso8 is not called, so an oversized `tempo` gives
    // no warning there.
    z.tempo = sx == 2 ? basso8(m, tempo, chi + " tempo") : 0;

    // Approach marks 100, 200, 300 and 400 m before the signal; those that would
    // fall before the start of the line are left out.
    marche_avvicinamento marche(m, "signal", posizione);
    // A signal in cell 30 with `lato` 7 writes 71, 72, 73 and 74 into cells 28, 26, 24 and 22.
    for (int j = 1; j <= marche_segnale; ++j) {
        const int64_t c = cella_marca_segnale(k, j);
        // Only mark 1 goes through basso8, so an oversized value is warned about once. That is
        // enough because the four marks fit a byte together or not at all: `lato` 25 gives 251 to
        // 254, `lato` 26 starts at 261. Mark 1 is also the nearest to the signal, so if it is off
        // the line start the others are too.
        if (sulla_linea(m, c))
            marche.scrivi(c, j == 1 ? basso8(m, lato * 10 + j,
                                             chi + " approach mark (sx x 3 + dx) x 10 + 1 =")
                                    : static_cast<uint8_t>(lato * 10 + j));
    }
    marche.avvisa();
    return true;
}

// Combines each left speed with the right speed of the same letter into one 16-bit value. The
// arguments are only read, although they are passed by reference.
bool memo_indicatori_v_max(modello& m, int32_t posizione, int32_t& vas, int32_t& vbs, int32_t& vcs,
                           int32_t& strisces, int32_t& vad, int32_t& vbd, int32_t& vcd,
                           int32_t& strisced) {
    const std::string chi = "speed board at chainage " + testo(posizione) + ":";
    const int64_t k = cella_evento(posizione);
    if (!sulla_linea(m, k)) {
        registra_errore(m, errore_fuori_linea, posizione, fuori_linea(chi, k, m));
        return false;
    }
    if (!cella_libera(cella_di(m, k))) {
        registra_occupata(m, errore_indicatori_occupati, posizione, occupata(chi, k, m), k);
        return false;
    }

    const std::array<int32_t, 3> sinistra{vas, vbs, vcs};
    const std::array<int32_t, 3> destra{vad, vbd, vcd};
    std::array<int16_t, 3> valori{};
    for (size_t i = 0; i < 3; ++i) {
        // Computed in double, which avoids integer overflow in the product and lets the right
        // speed's quotient be rounded together with the rest.
        const int64_t r = arrotonda(static_cast<double>(destra[i]) / passo_velocita +
                                    static_cast<double>(sinistra[i]) * base_indicatori);
        // Speeds that do not fit refuse the record, whereas the stripes below are cut with a
        // warning. The cell is written only after all three values pass, so a refusal leaves it
        // untouched.
        if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max()) {
            registra_errore(m, errore_fuori_linea, posizione,
                            chi + " speeds " + testo(sinistra[i]) + " and " + testo(destra[i]) +
                                " give " + testo(r) + ", which does not fit 16 bits");
            return false;
        }
        valori[i] = static_cast<int16_t>(r);
    }

    cella& z = cella_di(m, k);
    z.evento = evento_indicatori_velocita;
    z.dato1 = valori[0];
    z.dato2 = valori[1];
    z.dato3 = valori[2];
    // Left stripes 2 and right stripes 3 are stored as 23.
    z.dato4 = basso16(m, int64_t{strisces} * 10 + strisced, chi + " strisces x 10 + strisced =");
    segna_origine(m, k, posizione, "speed boards");
    return true;
}

}  // namespace binario
