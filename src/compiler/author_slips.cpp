#include "compiler/author_slips.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "common/clock_time.h"

namespace binario {

namespace {

std::string testo_di(int64_t v) {
    return std::to_string(v);
}

// A warning at `riga` of description file `file` (1 line, 2 train), wherever the
// load stands now.
void avvisa_in(modello& m, uint8_t file, int32_t riga, const char* nome, std::string messaggio) {
    const std::string sorgente = std::exchange(m.sorgente_corrente, m.nomi_file[file]);
    registra_avviso(m, nome, std::move(messaggio), riga);
    m.sorgente_corrente = sorgente;
}

bool cifra(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool avvisa_file_non_testo(modello& m, std::string_view testo) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(testo[i]); };
    std::string perche;
    if (testo.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        perche = "is UTF-16 (it begins with the byte-order mark " +
                 std::string(byte(0) == 0xFF ? "FF FE" : "FE FF") + ")";
    } else {
        const size_t nul = testo.find('\0');
        if (nul == std::string_view::npos) return false;
        perche = "holds NUL bytes (the first at byte " + testo_di(static_cast<int64_t>(nul)) +
                 "), as UTF-16 text or a binary file does";
    }
    registra_avviso(m, "not-text",
                    "the file " + perche +
                        ": it is no Windows-1252 or UTF-8 text, and its records cannot be read; "
                        "save it as Windows-1252 or UTF-8",
                    1);
    return true;
}

std::string intestazione_vicina(std::string_view voce) {
    constexpr std::string_view generale = "[generale]";
    const size_t a = voce.find('['), b = voce.rfind(']');
    if (a == std::string_view::npos || b == std::string_view::npos || b < a) return {};
    const std::string_view h = voce.substr(a, b - a + 1);
    if (distanza_entro(h, generale, 3) > 3) return {};
    return "\"" + std::string(h) + "\" is not \"[generale]\"; did you mean \"[generale]\"?";
}

bool avvisa_virgola_decimale(stato_caricamento& s) {
    modello& m = s.m;
    const std::string_view t = s.lettore.testo();
    const size_t inizio = s.lettore.inizio_riga_voce() +
                          static_cast<size_t>(std::max<int32_t>(s.lettore.colonna() - 1, 0));
    if (inizio < 2 || inizio > t.size() || t[inizio - 1] != ',' || !cifra(t[inizio - 2]))
        return false;
    size_t da = inizio - 2;
    while (da > 0 && cifra(t[da - 1])) --da;
    if (da > 0 && t[da - 1] == '-') --da;
    const std::string intero(t.substr(da, inizio - 1 - da));
    registra_avviso(m, "decimal-comma",
                    "\"" + intero + "," + m.riga + "\" reads as " + intero + " and \"" + m.riga +
                        "\" after the record's values is ignored: the values are whole numbers, "
                        "and a comma separates them");
    return true;
}

void controlla_orologio(stato_caricamento& s, int64_t ore, int64_t minuti, int64_t secondi) {
    s.orologio = std::make_pair((ore * 60 + minuti) * 60 + secondi, s.m.riga_corrente);
    if (ore >= 0 && ore <= 23 && minuti >= 0 && minuti <= 59 && secondi >= 0 && secondi <= 59)
        return;
    registra_avviso(s.m, "clock-impossible",
                    "clock " + orario_hms(ore, minuti, secondi) +
                        " is no time of day (hours 0 to 23, minutes and seconds 0 to 59); it is "
                        "stored as written");
}

void controlla_stazione(stato_caricamento& s, const voce& r, int32_t progressiva) {
    modello& m = s.m;
    const std::string nome = r.testo;
    const std::string questa = "the station at chainage " + testo_di(progressiva);
    if (!s.stazioni_lette.empty()) {
        const stato_caricamento::stazione_letta& p = s.stazioni_lette.back();
        const int64_t partenza_prima = riga_tabella(m, s.k - 1).codice;
        const std::string prima = "the departure " + orario(partenza_prima) +
                                  " of the station before it, at chainage " +
                                  testo_di(p.progressiva) + " (line " + testo_di(p.riga) + ")";
        const int64_t arrivo = int64_t{r.codice} - r.ottetto2;
        if (r.codice < partenza_prima)
            registra_avviso(
                m, "timetable-order",
                "departure " + orario(r.codice) + " of " + questa + " comes before " + prima);
        else if (arrivo < partenza_prima)
            registra_avviso(m, "timetable-order",
                            "arrival " + orario(arrivo) + " (departure " + orario(r.codice) +
                                " less the stop of " + testo_di(r.ottetto2) + " s) of " + questa +
                                " comes before " + prima);
    }
    const bool vuoto = nome.find_first_not_of(" \t") == std::string::npos;
    if (vuoto) {
        registra_avviso(m, "station-unnamed", questa + " has no name");
    } else {
        for (const stato_caricamento::stazione_letta& altra : s.stazioni_lette) {
            if (altra.nome != nome) continue;
            registra_avviso(m, "station-name-repeated",
                            questa + " has the name \"" + nome + "\" of the station at chainage " +
                                testo_di(altra.progressiva) + " (line " + testo_di(altra.riga) +
                                ")");
            break;
        }
    }
    s.stazioni_lette.push_back({nome, progressiva, m.riga_corrente});
}

void controlla_rallentamento(stato_caricamento& s, int32_t x, int32_t lunghezza) {
    if (lunghezza >= 0) return;
    registra_avviso(s.m, "slowdown-backwards",
                    "slowdown at chainage " + testo_di(x) + " has length " + testo_di(lunghezza) +
                        ": it ends at " + testo_di(int64_t{x} + lunghezza) +
                        " m, before it starts; the length is a distance ahead, in metres");
}

void controlla_orologio_e_partenza(stato_caricamento& s) {
    modello& m = s.m;
    if (!s.orologio || s.stazioni_lette.empty()) return;
    const int64_t partenza = riga_tabella(m, riga_prima_stazione).codice;
    if (s.orologio->first <= partenza) return;
    registra_avviso(m, "clock-after-departure",
                    "the clock starts the run at " + orario(s.orologio->first) +
                        ", after the departure " + orario(partenza) +
                        " of the first station, at chainage " +
                        testo_di(s.stazioni_lette.front().progressiva) + " (line " +
                        testo_di(s.stazioni_lette.front().riga) + ")",
                    s.orologio->second);
}

void avvisa_oltre_fine(stato_caricamento& s, int32_t p, const std::string& messaggio) {
    modello& m = s.m;
    if (!s.lunghezza) return;
    if (*s.lunghezza >= 1000 || *s.lunghezza <= 0) {
        registra_avviso(m, "beyond-line-end", messaggio);
        return;
    }
    diagnostica d;
    d.avviso = true;
    d.nome = "beyond-line-end";
    d.file = m.sorgente_corrente;
    d.riga = m.riga_corrente;
    d.progressiva = p;
    d.messaggio = messaggio;
    d.dopo_arresto = m.in_diagnosi;
    s.oltre_fine_rinviati->push_back(std::move(d));
}

void emetti_oltre_fine(stato_caricamento& s) {
    modello& m = s.m;
    std::vector<diagnostica> rinviati = std::move(*s.oltre_fine_rinviati);
    s.oltre_fine_rinviati->clear();
    if (rinviati.empty() || !s.lunghezza) return;
    int32_t piu_lontano = 0;
    for (const diagnostica& d : rinviati) piu_lontano = std::max(piu_lontano, *d.progressiva);
    const int64_t L = *s.lunghezza;
    if (piu_lontano > 10 * L && piu_lontano <= L * 1000) {
        // Told first: the cause of all that follows from it.
        const auto prima = static_cast<std::ptrdiff_t>(m.diagnostiche.size());
        avvisa_in(m, 1, s.riga_lunghezza, "line-length-unit",
                  "line length " + testo_di(L) + " m, but records reach " + testo_di(piu_lontano) +
                      " m: was " + testo_di(L) + " km meant? The length is in metres (" +
                      testo_di(L * 1000) + ")");
        const diagnostica& primo = rinviati.front();
        const size_t n = rinviati.size();
        if (avviso_attivo(m, "beyond-line-end") && conta_diagnostica(m, true, true)) {
            diagnostica d;
            d.avviso = d.nota = true;
            d.nome = "beyond-line-end";
            d.file = primo.file;
            d.riga = primo.riga;
            d.messaggio = testo_di(static_cast<int64_t>(n)) +
                          (n == 1 ? " record lies" : " records lie") +
                          " beyond the end of the line (" + testo_di(L) +
                          " m), the first here; they follow from the line length";
            m.diagnostiche.push_back(std::move(d));
        }
        std::rotate(m.diagnostiche.begin(), m.diagnostiche.begin() + prima, m.diagnostiche.end());
        return;
    }
    for (diagnostica& d : rinviati) {
        if (!avviso_attivo(m, d.nome) || !conta_diagnostica(m, true, false)) continue;
        d.progressiva.reset();
        m.diagnostiche.push_back(std::move(d));
    }
}

}  // namespace binario
