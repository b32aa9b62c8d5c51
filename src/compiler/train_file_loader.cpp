// The train-file step of the load: train values, speed and adhesion profiles, code
// marks, stations with their cell marks, signals and slowdowns.
#include <limits>
#include <string>

#include "common/rounding.h"
#include "compiler/author_slips.h"
#include "compiler/loader_state.h"
#include "compiler/record_cells.h"
#include "compiler/recorders.h"

namespace binario {
namespace {

std::string testo_di(int64_t v) {
    return std::to_string(v);
}

// Writes round(limit / 5) of the previous speed-limit record, which must fit the
// cell's byte.
void scrivi_velocita(stato_caricamento& s) {
    modello& m = s.m;
    const int32_t limite = s.velocita_precedente;
    const int64_t v = velocita_registrata(limite);
    if (v < 0 || v > 255) {
        // The fault is this limit's, found when a later record or the file's end
        // writes it: the check after the stop reads on without it, so that it is
        // reported once and not again by every fill that follows.
        s.velocita_precedente = 0;
        throw guasto_lettura{"speed limit " + testo_di(limite) + " km/h does not fit a cell (" +
                             "round(limit / 5) must lie between 0 and 255)"};
    }
    // There is no range check on the index here: callers pass a valid cell, and they advance the
    // index themselves. A limit of 150 is stored as 30; 1275 is the largest multiple of 5 that
    // fits, stored as 255.
    m.celle[static_cast<size_t>(s.indice_velocita)].velocita = static_cast<uint8_t>(v);
}

// A speed record does not write its own limit: it fills the cells up to its own with the limit
// before it, then leaves its value for the next record, or fine_file_treno, to write. With the
// index at 0 and a record on cell 10, cells 0 to 9 get the earlier limit and the index stops at
// 10.
void velocita(stato_caricamento& s) {
    modello& m = s.m;
    s.inizia_record("speed limit", 2);
    int32_t p = s.numero32("speed limit chainage");
    int32_t v = s.numero32("speed limit");
    s.controlla_posizione(p, "speed limit record");
    s.ordine_velocita.controlla(m, p);
    int64_t n = cella_profilo(p);
    const int32_t da = s.indice_velocita;
    if (n > 0) {
        // The loop body runs before the test, so a record whose cell the index has already reached
        // still writes one cell and moves the index on. The break keeps the unguarded write in
        // scrivi_velocita below ultima_cella.
        do {
            if (s.indice_velocita >= m.ultima_cella) break;
            scrivi_velocita(s);
            ++s.indice_velocita;
        } while (s.indice_velocita < n);
    }
    // The cells up to here hold the limit before this one: its record wrote them.
    annota_profilo(m, s.autore_velocita, bersaglio::velocita, da, s.indice_velocita);
    s.velocita_precedente = v;
    s.autore_velocita = registrazione_corrente(m, p, "speed limit");
}

// Cells outside the line are skipped, but the index advances all the same; the loops that call
// this depend on that to end. The cast keeps the low byte, so 300 is stored as 44.
void scrivi_aderenza(stato_caricamento& s) {
    modello& m = s.m;
    if (m.cella_valida(s.indice_aderenza))
        m.celle[static_cast<size_t>(s.indice_aderenza)].aderenza =
            static_cast<uint8_t>(s.aderenza_precedente);
    ++s.indice_aderenza;
}

// Works one record behind, like velocita: the cells up to this record get the previous adhesion,
// and this one waits in aderenza_precedente. The loop needs no stop at the line's end because
// scrivi_aderenza checks each cell itself.
void aderenza(stato_caricamento& s) {
    s.inizia_record("adhesion", 2);
    int32_t p = s.numero32("adhesion chainage");
    int32_t a = s.numero32("adhesion");
    // An adhesion outside the byte range is not an error: the warning tells which value the cells
    // will hold, and loading goes on with the number as read.
    if (a < 0 || a > 255)
        registra_avviso(s.m, "value-truncated",
                        "adhesion " + testo_di(a) + " at chainage " + testo_di(p) +
                            " does not fit a byte (0 to 255); its cells store " +
                            testo_di(static_cast<uint8_t>(a)));
    s.controlla_posizione(p, "adhesion record");
    s.ordine_aderenze.controlla(s.m, p);
    int64_t n = cella_profilo(p);
    const int32_t da = s.indice_aderenza;
    if (n > 0) {
        do scrivi_aderenza(s);
        while (s.indice_aderenza < n);
    }
    // This has to come before autore_aderenza is replaced, since the cells just filled belong to
    // the earlier record. When nothing was written, da equals the index and the range is empty.
    annota_profilo(s.m, s.autore_aderenza, bersaglio::aderenza, da, s.indice_aderenza);
    s.aderenza_precedente = a;
    s.autore_aderenza = registrazione_corrente(s.m, p, "adhesion");
}

void segnale(stato_caricamento& s) {
    s.inizia_record("signal", 11);
    int32_t posizione = s.numero32("signal chainage");
    // Each declarator is evaluated before the next, so the values are read in file order. Passing
    // the numero32 calls straight to memo_segnale would lose that, because C++ does not fix the
    // order in which arguments are evaluated.
    int32_t sx = s.numero32("signal sx"), s1 = s.numero32("signal s1"),
            s2 = s.numero32("signal s2"), s3 = s.numero32("signal s3"),
            rapp = s.numero32("signal rapp"), dx = s.numero32("signal dx"),
            d1 = s.numero32("signal d1"), d2 = s.numero32("signal d2"),
            d3 = s.numero32("signal d3"), tempo = s.numero32("signal time");
    s.controlla_posizione(posizione, "signal record");
    if (!memo_segnale(s.m, posizione, sx, s1, s2, s3, rapp, dx, d1, d2, d3, tempo))
        throw interruzione{};
}

void rallentamento(stato_caricamento& s) {
    s.inizia_record("slowdown", 6);
    int32_t x = s.numero32("slowdown chainage");
    int32_t v = s.numero32("slowdown speed"), l = s.numero32("slowdown length"),
            f_tt = s.numero32("slowdown f_tt"), f_ta = s.numero32("slowdown f_ta"),
            d_v = s.numero32("slowdown d_v");
    s.controlla_posizione(x, "slowdown record");
    // The check runs before memo_rallentamento, so it sees the model before this slowdown has been
    // stored in it.
    controlla_rallentamento(s, x, l);
    if (!memo_rallentamento(s.m, x, v, l, f_tt, f_ta, d_v)) throw interruzione{};
}

void abbattimento(stato_caricamento& s) {
    modello& m = s.m;
    s.inizia_record("code mark", 2);
    int32_t p = s.numero32("code mark chainage");
    int32_t w = s.numero32("code mark value");
    s.controlla_posizione(p, "code mark record");
    // A code mark goes on the single cell that holds its chainage, and it needs that cell free:
    // unlike a station mark, it stops the load instead of replacing an event.
    int64_t a = cella_profilo(p);
    if (!m.cella_valida(a))
        s.interrompi(errore_caricamento, p,
                     "code mark at chainage " + testo_di(p) + " lies before the start of the line");
    cella& c = m.celle[static_cast<size_t>(a)];
    if (!cella_libera(c))
        s.interrompi_occupata(errore_abbattimento_occupato, p,
                              "code mark at chainage " + testo_di(p) + ": cell " + testo_di(a) +
                                  " is already taken by " + chi_occupa(m, a),
                              a);
    // A positive value is stored in dato1 through basso16, as the field has 16 bits. Zero and
    // negative values select the event without a value and leave dato1 as it was.
    if (w > 0) {
        c.evento = evento_codice;
        c.dato1 = basso16(m, w, "code mark at chainage " + testo_di(p) + ": value");
    } else {
        c.evento = evento_codice_senza_valore;
    }
    segna_origine(m, a, p, "code mark");
}

// Callers compute in 64 bits and narrow here, so an overflow becomes a read failure instead of a
// wrapped number. A chainage of 2147483600 plus 150 gives 2147483750, above the limit of
// 2147483647, and throws.
int32_t in_32_bit(int64_t v, const std::string& cosa) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw guasto_lettura{cosa + " " + testo_di(v) + " does not fit 32 bits"};
    return static_cast<int32_t>(v);
}

// Fills table row k straight from the record, derives the platform ends from chainage, length and
// type, and then places the marks, which are computed from the platform end. Fields are stored as
// they are read, so a record that stops halfway leaves the earlier ones in the row. The row number
// advances near the end, once the distance to the previous station has been accepted.
void stazione(stato_caricamento& s) {
    modello& m = s.m;
    voce& r = riga_tabella(m, s.k);
    const int32_t k = s.k;
    if (k >= 0 && k < numero_voci) m.righe_voci[static_cast<size_t>(k)] = m.riga_corrente;
    s.inizia_record("station", 17);
    r.valore3 = s.numero32("station chainage");
    const int32_t progressiva = r.valore3;
    s.controlla_posizione(progressiva, "station record", 800);
    s.ordine_stazioni.controlla(m, progressiva);
    if (progressiva % 50 != 0)
        s.interrompi(errore_stazione_non_multipla, progressiva,
                     "station chainage " + testo_di(progressiva) + " is not a multiple of 50");
    r.genere = s.numero8("station type");
    int32_t len = s.numero32("platform length");
    // Half of a multiple of 100 is a multiple of 50, so a platform centred on its chainage also
    // keeps both ends on multiples of 50. A length of 0 passes.
    if (len % 100 != 0)
        s.interrompi(errore_marciapiede_non_multiplo, progressiva,
                     "station platform length " + testo_di(len) + " is not a multiple of 100");
    r.stato = s.numero8("station first flag");
    r.ottetto4 = s.numero8("station second flag");
    r.ottetto3 = s.numero8("station extension flag");
    r.intero1 = s.numero16("station item 7");
    r.intero2 = s.numero16("station item 8");
    r.ottetto1 = s.numero8("station item 9");
    r.intero3 = s.numero16("station item 10");
    r.intero4 = s.numero16("station item 11");
    r.intero5 = s.numero16("station item 12");
    r.ottetto2 = s.numero8("station stop time");
    int64_t ore = s.numero32("station hours"), minuti = s.numero32("station minutes"),
            secondi = s.numero32("station seconds");
    // The hours were read as 64-bit values, so the products cannot overflow before the range
    // check. 8, 30 and 15 give (8 * 60 + 30) * 60 + 15 = 30615.
    r.codice = in_32_bit((ore * 60 + minuti) * 60 + secondi, "station time in seconds");
    r.testo = s.testo("station name");
    annota_voce(m, k, "station", progressiva);

    // The type decides where the platform lies around the chainage. At 2000 with length 300, types
    // 5 and 6 give 1700 to 2150, types 7 and 8 give 1700 to 2300, and the others are centred, 1850
    // to 2150. The extension flag adds 50 m to the end of a centred platform; for types 5 to 8 it
    // is cleared unused.
    if (r.genere == 5 || r.genere == 6) {
        r.valore2 = in_32_bit(int64_t{progressiva} + 150, "platform end");
        r.valore1 = in_32_bit(int64_t{progressiva} - len, "platform start");
        r.ottetto3 = 0;
    } else if (r.genere == 7 || r.genere == 8) {
        r.valore1 = in_32_bit(int64_t{progressiva} - len, "platform start");
        r.valore2 = in_32_bit(int64_t{progressiva} + len, "platform end");
        r.ottetto3 = 0;
    } else {
        r.valore1 = in_32_bit(arrotonda(progressiva - len / 2.0), "platform start");
        r.valore2 = in_32_bit(arrotonda(progressiva + len / 2.0) + (r.ottetto3 != 0 ? 50 : 0),
                              "platform end");
    }
    if (len < 600) r.ottetto4 = 0;
    // For the first station the flags are cleared after the platform end has been computed, so an
    // extension of 50 m is kept in valore2 although the row no longer shows the flag. Clearing it
    // earlier would shorten that platform.
    if (k == 1) {
        r.ottetto3 = 0;
        r.ottetto4 = 0;
    }

    if (stazione_con_marche_avvicinamento(r.genere)) {
        marche_avvicinamento marche(m, "station", progressiva);
        // Each of the four marks is placed on its own: one at position 1 or less, or on a cell
        // outside the line, is left out without stopping the station. The mark's number j is added
        // to marca_stazione, so the stored value tells which of the four it is.
        for (int j = 1; j <= 4; ++j) {
            double x = posizione_marca_avvicinamento(r.valore2, j);
            if (x > 1) {
                int64_t c = arrotonda(x);
                if (m.cella_valida(c)) marche.scrivi(c, static_cast<uint8_t>(marca_stazione + j));
            }
        }
        marche.avvisa();
    }
    if (stazione_con_marca(r.genere)) {
        double x = posizione_marca_stazione(r.valore2);
        if (x <= 1)
            s.interrompi(errore_stazione_in_testa, std::nullopt,
                         "station at chainage " + testo_di(progressiva) + ": platform end " +
                             testo_di(r.valore2) + " lies within the first 100 m of the line");
        int64_t c = arrotonda(x);
        if (m.cella_valida(c)) {
            // The station mark takes its cell whatever it held: say so when that was
            // another event.
            if (!cella_libera(m.celle[static_cast<size_t>(c)])) {
                // The size before the warning is the position at which the new diagnostic would
                // enter the list; correla_ultima takes it to attach the replaced record.
                const size_t prima = m.diagnostiche.size();
                registra_avviso(m, "event-overwritten",
                                "the mark of the station at chainage " + testo_di(progressiva) +
                                    " replaces " + chi_occupa(m, c) + " in cell " + testo_di(c));
                // The author of the old event must be looked up here, before segna_origine below
                // records this station as the source of the cell.
                if (const registrazione* o = m.provenienza.autore(bersaglio::evento, c))
                    correla_ultima(
                        m, prima,
                        correlata(m, *o,
                                  "the record whose event is replaced (cell " + testo_di(c) + ")"));
            }
            m.celle[static_cast<size_t>(c)].evento = evento_stazione;
            // The cell refers back to its station by table row number, so dato1 must stay equal to
            // the k under which the row was filled.
            m.celle[static_cast<size_t>(c)].dato1 = static_cast<int16_t>(k);
            segna_origine(m, c, progressiva, "station");
        } else {
            registra_avviso(m, "beyond-line-end",
                            "station at chainage " + testo_di(progressiva) +
                                ": its mark would fall on cell " + testo_di(c) +
                                ", past the last cell; it is not written");
        }
    }
    // Exactly 350 m is enough: after a platform ending at 2150, a start at 2500 passes and one at
    // 2450 stops. The first station has no predecessor to compare with. The marks are already
    // written by now, so a stop here leaves them in the cells.
    if (k > 1 && int64_t{r.valore1} - 350 < riga_tabella(m, k - 1).valore2)
        s.interrompi(errore_stazioni_vicine, progressiva,
                     "station at chainage " + testo_di(progressiva) + ": platform start " +
                         testo_di(r.valore1) +
                         " is less than 350 m after the previous platform end " +
                         testo_di(riga_tabella(m, k - 1).valore2));
    controlla_stazione(s, r, progressiva);
    ++s.k;
    // s.k is already the row for a next station, so the load stops as soon as that row would
    // belong to the direction boards, even if no further station follows.
    if (s.k >= s.riga_tabella_cartelli)
        s.interrompi(errore_tabella_piena, std::nullopt,
                     "too many stations: station " + testo_di(k) +
                         " reaches the table rows of the direction boards");
}

// Must accept the same words as the tests in record_treno: a record type added there but not here
// would be read and still be warned about as unknown. The word "velocit" stops short of its last
// letter, so it matches with or without the accent.
bool record_treno_noto(const std::string& r) {
    return (contiene(r, "frenata") && contiene(r, "massa")) || contiene(r, "vetture") ||
           contiene(r, "velocit") || contiene(r, "aderenza") || contiene(r, "orologio") ||
           contiene(r, "sabbia") || contiene(r, "segnale") || contiene(r, "rallentamento") ||
           contiene(r, "abbattimento") || contiene(r, "stazione");
}

void record_treno(stato_caricamento& s) {
    modello& m = s.m;
    // This is a reference, not a copy, and the tests below are not chained with else. After one
    // record has been read, the later tests look at whatever m.riga holds by then, and a line with
    // several keywords can match more than one.
    const std::string& r = m.riga;
    if (contiene(r, "frenata") && contiene(r, "massa")) {
        s.inizia_record("braked mass", 1);
        s.record_unico();
        riga_tabella(m, riga_valori_generali).valore1 = s.numero32("braked mass percentage");
        annota_voce(m, riga_valori_generali, "braked mass");
    }
    if (contiene(r, "vetture")) {
        s.inizia_record("number of cars", 1);
        s.record_unico();
        riga_tabella(m, riga_valori_generali).valore3 = s.numero32("number of cars");
        annota_voce(m, riga_valori_generali, "number of cars");
    }
    if (contiene(r, "velocit")) velocita(s);
    if (contiene(r, "aderenza")) aderenza(s);
    if (contiene(r, "orologio")) {
        s.inizia_record("clock", 3);
        s.record_unico();
        voce& v = riga_tabella(m, riga_treno);
        v.intero3 = s.numero16("clock hours");
        v.intero4 = s.numero16("clock minutes");
        v.intero5 = s.numero16("clock seconds");
        annota_voce(m, riga_treno, "clock");
        // The check gets the values back from the table row, so it judges what was stored in the
        // 16-bit fields.
        controlla_orologio(s, v.intero3, v.intero4, v.intero5);
    }
    if (contiene(r, "sabbia")) {
        s.inizia_record("sand", 1);
        s.record_unico();
        riga_tabella(m, riga_treno).intero1 = s.numero16("sand");
        annota_voce(m, riga_treno, "sand");
    }
    if (contiene(r, "segnale")) segnale(s);
    if (contiene(r, "rallentamento")) rallentamento(s);
    if (contiene(r, "abbattimento")) abbattimento(s);
    if (contiene(r, "stazione")) stazione(s);
}

}  // namespace

// Closes the profiles: since each record writes only the value before it, the last speed limit and
// the last adhesion are still pending and are spread over the rest of the line here. It has to run
// once the records are finished, even when the file held none.
void fine_file_treno(stato_caricamento& s) {
    modello& m = s.m;
    // Set before the fills, because scrivi_velocita can throw and the file has been read by then.
    s.consumati.treno = true;
    controlla_orologio_e_partenza(s);
    const int32_t da_velocita = s.indice_velocita, da_aderenza = s.indice_aderenza;
    do {
        // The validity test stands here because scrivi_velocita indexes without one. With the
        // index at 10 and ultima_cella at 100, cells 10 to 97 are written and the index ends at
        // 98.
        if (m.cella_valida(s.indice_velocita)) scrivi_velocita(s);
        ++s.indice_velocita;
    } while (s.indice_velocita < m.ultima_cella - 2);
    do scrivi_aderenza(s);
    while (s.indice_aderenza < m.ultima_cella - 2);
    annota_profilo(m, s.autore_velocita, bersaglio::velocita, da_velocita, s.indice_velocita);
    annota_profilo(m, s.autore_aderenza, bersaglio::aderenza, da_aderenza, s.indice_aderenza);
    for (int riga = riga_progressiva_tre; riga <= riga_progressiva_uno; ++riga) {
        const voce& v = riga_tabella(m, riga);
        if (v.valore1 % 50 != 0 || v.valore2 % 50 != 0) {
            // registra_errore copies the current source and line into the diagnostic. Both are
            // cleared first, so the error does not point at the train file's last line, which has
            // nothing to do with these table values.
            m.sorgente_corrente.clear();
            m.riga_corrente = 0;
            registra_errore(m, errore_progressive_non_multiple, std::nullopt,
                            "kilometre-post reference (" + testo_di(v.valore1) + ", " +
                                testo_di(v.valore2) + ") is not a multiple of 50");
            // One error is enough: the remaining reference rows are not tested after the first bad
            // one.
            break;
        }
    }
}

// Reads records until no word is left. On fine_anticipata it calls itself again inside
// in_diagnosi, after riprendi, so the rest of the file goes through the same record handling; any
// state set at the top is therefore set again on that second pass.
void ciclo_treno(stato_caricamento& s) {
    modello& m = s.m;
    s.punto = stato_caricamento::fase::treno;
    try {
        while (s.prossima_parola(2)) {
            // A heading that is not recognised gets a warning and is still passed to record_treno,
            // where it matches no test and so changes nothing.
            esegui_record(s, [&s, &m] {
                if (record_treno_noto(m.riga))
                    s.riga_record = m.riga_corrente;
                else
                    s.avvisa_voce_ignota(parole_treno);
                record_treno(s);
            });
        }
        s.avvisa_ultima_voce(record_treno_noto(m.riga));
    } catch (const fine_anticipata&) {
        // The compile reads no further; the check reads the rest of the file.
        in_diagnosi(s, [](stato_caricamento& c) {
            c.riprendi();
            ciclo_treno(c);
        });
    }
}

void carica_treno(stato_caricamento& s, const sorgente& treno) {
    modello& m = s.m;
    m.file_corrente = 2;
    m.sorgente_corrente = treno.nome;
    m.riga_corrente = 0;
    if (treno.stato_file == sorgente::stato::assente)
        throw guasto_lettura{"the train description file does not exist"};
    if (treno.stato_file == sorgente::stato::illeggibile)
        throw guasto_lettura{"the train description file cannot be read: " + treno.motivo};
    s.apri(treno, 2);
    bool generale = false;
    std::string vicina;  // the first header nearly "[generale]", as a suggestion
    int32_t riga_vicina = 0;
    // Everything before the "[generale]" line is skipped. Meanwhile the first near miss is kept;
    // riga_vicina follows the reader until one is found and then stays on its line.
    while (!s.lettore.fine()) {
        s.leggi_parola();
        if (contiene(m.riga, "[generale]")) {
            generale = true;
            break;
        }
        if (vicina.empty()) {
            vicina = intestazione_vicina(m.riga);
            riga_vicina = m.riga_corrente;
        }
    }
    // A missing section is a warning, not a stop. The reader is then at its end, so ciclo_treno
    // has no records to read, but fine_file_treno still fills the profiles.
    if (!generale && !vicina.empty()) {
        registra_avviso(m, "no-general-section",
                        vicina +
                            " Without a \"[generale]\" line nothing of the train file is read, "
                            "so the train has no stations, no braked mass and no clock",
                        riga_vicina);
    } else if (!generale) {
        m.riga_corrente = 0;
        registra_avviso(m, "no-general-section",
                        treno.testo.empty()
                            ? "the train file is empty: the train has no stations, no braked "
                              "mass and no clock"
                            : "the train file has no \"[generale]\" line: nothing of it is read, "
                              "so the train has no stations, no braked mass and no clock");
    }
    s.indice_velocita = 0;
    s.indice_aderenza = 0;
    // Cells filled before the first speed or adhesion record have no record behind them, so both
    // authors start as none.
    s.autore_velocita = s.autore_aderenza = nessuna_registrazione;
    // Station rows start at 1, which is why stazione treats k == 1 as the first station.
    s.k = 1;
    ciclo_treno(s);
    fine_file_treno(s);
}

}  // namespace binario
