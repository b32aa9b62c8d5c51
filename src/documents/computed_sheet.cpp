// The train sheet computed from a scenario: the heading boxes filled from the data
// and the options, and a timetable row at each station, each change of the speed
// limit and each end of a slowdown, in chainage order.
#include <algorithm>
#include <cctype>

#include "documents/computed_documents.h"
#include "documents/document_layouts.h"
#include "documents/document_text.h"

namespace binario {

namespace {

using namespace scheda;

// What stands at one chainage; at the same chainage rows come in this order.
enum class tipo_riga { fine_rallentamento, stazione, limite, inizio_rallentamento };

struct riga_orario {
    int32_t progressiva = 0;
    tipo_riga tipo = tipo_riga::stazione;
    std::optional<int32_t> limite;
    std::string localita;
    std::optional<int32_t> arrivo, partenza;
};

std::string colonna_velocita(std::optional<int32_t> v) {
    if (!v) return std::string(larghezza_velocita, ' ');
    return a_sinistra(" " + std::to_string(*v), larghezza_velocita);
}

// The time column: arrival and departure centred, joined by " / ", or by "/" where
// that is too wide; a departure alone ends where a departure of the pair would
// (column 13), an arrival alone starts where an arrival would (column 3). A pair
// too wide even so gives a second line with the departure.
std::vector<std::string> colonna_orario(std::optional<int32_t> arrivo,
                                        std::optional<int32_t> partenza) {
    const size_t w = larghezza_orario;
    if (arrivo && partenza) {
        for (const char* tra : {" / ", "/"}) {
            const std::string coppia = ora_minuti(*arrivo) + tra + ora_minuti(*partenza);
            if (coppia.size() <= w) return {centrato(coppia, w)};
        }
        return {a_sinistra("  " + ora_minuti(*arrivo) + " /", w),
                colonna_orario(std::nullopt, partenza)[0]};
    }
    if (partenza) {
        const std::string t = ora_minuti(*partenza);
        return {a_sinistra(a_destra(t, std::max<size_t>(13, t.size() + 1)), w)};
    }
    if (arrivo) return {a_sinistra("  " + ora_minuti(*arrivo), w)};
    return {std::string(w, ' ')};
}

std::string riga_tabella(std::optional<int32_t> limite, std::optional<int32_t> marcia,
                         const std::string& progressiva, const std::string& localita,
                         const std::string& orario) {
    return " |" + colonna_velocita(limite) + "|" + colonna_velocita(marcia) + "|" +
           a_sinistra(progressiva, larghezza_progressiva) + "|     |" +
           a_sinistra(" " + accorcia_nome(localita, larghezza_localita - 1), larghezza_localita) +
           "|" + orario + "|     |";
}

std::vector<riga_orario> righe_orario(const dati_documenti& d) {
    std::vector<riga_orario> righe;
    const size_t n = d.stazioni.size();
    for (size_t i = 0; i < n; ++i) {
        const stazione_documento& s = d.stazioni[i];
        riga_orario r{s.progressiva, tipo_riga::stazione, std::nullopt, s.nome, {}, {}};
        const int32_t arrivo = s.orario - s.sosta;
        if (i == 0)
            r.partenza = s.orario;
        else if (i + 1 == n)
            r.arrivo = arrivo;
        else if (s.sosta == 0)
            r.partenza = s.orario;  // passing through: one time
        else {
            r.arrivo = arrivo;
            r.partenza = s.orario;
        }
        righe.push_back(r);
    }
    for (const limite_documento& l : d.limiti) {
        // A change at a station's chainage is read on the station's row.
        auto stessa = std::find_if(righe.begin(), righe.end(), [&](const riga_orario& r) {
            return r.tipo == tipo_riga::stazione && r.progressiva == l.progressiva && !r.limite;
        });
        if (stessa != righe.end())
            stessa->limite = l.velocita;
        else
            righe.push_back({l.progressiva, tipo_riga::limite, l.velocita, "", {}, {}});
    }
    for (size_t i = 0; i < d.rallentamenti.size(); ++i) {
        const rallentamento_documento& r = d.rallentamenti[i];
        const std::string numero = " n. " + std::to_string(i + 1);
        righe.push_back({r.inizio,
                         tipo_riga::inizio_rallentamento,
                         r.velocita,
                         "Inizio rallentamento" + numero,
                         {},
                         {}});
        // Past its end the limit of the line holds again.
        std::optional<int32_t> dopo;
        for (const limite_documento& l : d.limiti)
            if (l.progressiva <= r.fine) dopo = l.velocita;
        righe.push_back(
            {r.fine, tipo_riga::fine_rallentamento, dopo, "Fine rallentamento" + numero, {}, {}});
    }
    std::stable_sort(righe.begin(), righe.end(), [](const riga_orario& a, const riga_orario& b) {
        if (a.progressiva != b.progressiva) return a.progressiva < b.progressiva;
        return a.tipo < b.tipo;
    });
    return righe;
}

// The 45-wide middle of the heading: "da:" or "a:" with a name, the names standing
// one under the other at column 24 when they fit.
std::string campo_capolinea(const std::string& prefisso, size_t rientro, const std::string& nome) {
    const size_t w = larghezza_stazioni;
    if (nome.empty()) return std::string(w, ' ');
    std::string testo = prefisso + accorcia_nome(nome, w - 2 - prefisso.size());
    const size_t prima = std::min(rientro, w - 1 - testo.size());
    return a_sinistra(std::string(prima, ' ') + testo, w);
}

int32_t velocita_massima(const dati_documenti& d) {
    int32_t v = 0;
    for (const limite_documento& l : d.limiti)
        if (l.progressiva < d.lunghezza || l.progressiva == 0) v = std::max(v, l.velocita);
    return v;
}

}  // namespace

std::string numero_treno(const std::string& treno) {
    size_t fine = treno.size();
    while (fine > 0 && !std::isdigit(static_cast<unsigned char>(treno[fine - 1]))) --fine;
    size_t inizio = fine;
    while (inizio > 0 && std::isdigit(static_cast<unsigned char>(treno[inizio - 1]))) --inizio;
    if (fine > inizio) return treno.substr(inizio, fine - inizio);
    std::string senza;
    for (char c : treno)
        if (c != ' ') senza += c;
    return senza;
}

std::vector<std::string> scheda_calcolata(const dati_documenti& d, const opzioni_documenti& o,
                                          const velocita_di_marcia& marcia) {
    std::vector<std::string> r;
    const std::string origine = d.stazioni.empty() ? "" : d.stazioni.front().nome;
    const std::string destino = d.stazioni.size() < 2 ? "" : d.stazioni.back().nome;
    const int32_t vmax = velocita_massima(d);
    const std::string velocita =
        vmax > 0 ? "V=" + std::to_string(vmax) + (o.rango.empty() ? "" : " " + o.rango) : "";
    const std::string frenatura =
        d.percentuale_frenata > 0 ? std::to_string(d.percentuale_frenata) + "%" : "";

    r.emplace_back("");
    r.emplace_back(testata_sopra);
    r.emplace_back(testata_titolo);
    r.push_back(
        " |" +
        a_sinistra("   TRENO n. " + accorcia_nome(numero_treno(d.treno), 7), larghezza_treno) +
        "|" + campo_capolinea("da: ", 19, origine) + "|" +
        centrato(accorcia_nome(velocita, larghezza_lato), larghezza_lato) + "|");
    r.push_back(" |___________________|" + campo_capolinea("a: ", 20, destino) + "|" +
                centrato(frenatura, larghezza_lato) + "|");
    r.emplace_back(testata_chiusura_lato);
    r.emplace_back(riquadri_sopra);
    r.emplace_back(riquadri_titoli);
    const std::string massa =
        o.massa_bloccata ? a_destra(std::to_string(*o.massa_bloccata), 9) + " T" : "";
    r.push_back(" |" +
                a_sinistra(a_destra(accorcia_nome(o.classificazione, 16), 17), larghezza_riquadro) +
                "|              |" + a_sinistra(massa, larghezza_riquadro) + "|");
    r.emplace_back(riquadri_sotto);
    r.emplace_back("");
    r.emplace_back(tabella_sopra);
    r.emplace_back(tabella_titoli_1);
    r.emplace_back(tabella_titoli_2);
    r.emplace_back(riga_regola);
    r.emplace_back(riga_bianca);
    // Without stations there is no timetable: the table stays empty.
    if (!d.stazioni.empty()) {
        const std::vector<riga_orario> righe = righe_orario(d);
        // The rows stand in chainage order; a train running toward lower chainage
        // reaches them from the last up.
        const bool a_ritroso = d.stazioni.back().progressiva < d.stazioni.front().progressiva;
        for (size_t i = 0; i < righe.size(); ++i) {
            const riga_orario& x = righe[i];
            // The next row the train reaches at another chainage, where the stretch
            // that begins at this row ends.
            int32_t fine = x.progressiva;
            if (a_ritroso) {
                for (size_t j = i; j-- > 0;)
                    if (righe[j].progressiva != x.progressiva) {
                        fine = righe[j].progressiva;
                        break;
                    }
            } else {
                for (size_t j = i + 1; j < righe.size(); ++j)
                    if (righe[j].progressiva != x.progressiva) {
                        fine = righe[j].progressiva;
                        break;
                    }
            }
            std::optional<int32_t> v;
            if (marcia) v = marcia(x.progressiva, fine);
            if (v) v = *v / 5 * 5;  // rounded down to 5 km/h
            if (v && *v <= 0) v.reset();
            const std::vector<std::string> orario = colonna_orario(x.arrivo, x.partenza);
            r.push_back(riga_tabella(x.limite, v, a_destra(km_metri(x.progressiva), 8) + "  ",
                                     x.localita, orario[0]));
            for (size_t k = 1; k < orario.size(); ++k)
                r.push_back(riga_tabella(std::nullopt, std::nullopt, "", "", orario[k]));
            r.emplace_back(riga_bianca);
        }
    }
    r.emplace_back(riga_bianca);
    r.emplace_back(riga_bianca);
    r.emplace_back(riga_regola);
    r.emplace_back("");
    r.emplace_back("");
    r.emplace_back("");
    return r;
}

}  // namespace binario
