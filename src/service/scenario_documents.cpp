/*
 * Turns a scenario into its three documents in one pass: compile_scenario builds the model,
 * dati_da_modello reads the line's facts from its table and cells, marcia_da_modello runs the
 * timetable over the same model, and the layout functions receive both. A compile that is not
 * clean ends the pass before the model is read. Nothing is kept between calls, except that the
 * speed function handed out holds on to its timetable result.
 */
#include "service/scenario_documents.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/file_names.h"
#include "model/format_facts.h"
#include "running_time/timetable.h"

namespace binario {

namespace {

// How far before a signal a stopped train stands on the gradient.
constexpr int64_t metri_prima_del_segnale = 100;

bool voce_vuota(const voce& v) {
    return v.genere == 0 && v.valore1 == 0 && v.valore2 == 0 && v.valore3 == 0 && v.testo.empty() &&
           v.codice == 0;
}

// Every line followed by CR LF. Not through the built-in documents' writer: its end
// marker could be a station's name here.
std::string componi(const std::vector<std::string>& righe) {
    std::string testo;
    for (const std::string& r : righe) testo += r + "\r\n";
    return testo;
}

}  // namespace

dati_documenti dati_da_modello(const modello& m) {
    dati_documenti d;
    d.linea = m.tabella[riga_linea].testo;
    d.treno = m.tabella[riga_treno].testo;
    d.lunghezza = std::max(0, m.tabella[riga_valori_generali].valore2);
    d.percentuale_frenata = m.tabella[riga_valori_generali].valore1;

    // Stations fill the rows from 1 upward; direction-board texts fill them from 80
    // downward, and the cells name those rows.
    std::vector<bool> righe_cartelli(numero_voci, false);
    // Marked before the stations are read, so that a board text lying low in the table ends the
    // station list instead of being taken for a station. The range test keeps dato1 usable as an
    // index.
    for (const cella& c : m.celle)
        if (c.evento == evento_cartello && c.dato1 >= 0 && c.dato1 < numero_voci)
            righe_cartelli[static_cast<size_t>(c.dato1)] = true;
    for (int r = riga_prima_stazione; r < riga_primo_cartello; ++r) {
        const voce& v = m.tabella[static_cast<size_t>(r)];
        // The first empty or board row ends the list; rows after a gap are not read.
        if (voce_vuota(v) || righe_cartelli[static_cast<size_t>(r)]) break;
        d.stazioni.push_back(
            {v.valore3, v.valore1, v.valore2, v.genere, v.codice, v.ottetto2, v.testo});
    }

    // The profiles: cell i holds from 50 i to 50 (i + 1), up to the line's end.
    for (size_t i = 0; i < m.celle.size(); ++i) {
        const int64_t inizio = inizio_cella(static_cast<int64_t>(i));
        // With a length of 120 the cells at 0, 50 and 100 are read and the one at 150 stops the
        // loop. The first cell is read even at length 0.
        if (inizio >= d.lunghezza && i > 0) break;
        const int32_t v = kmh_di_velocita(m.celle[i].velocita);
        // Limits get an entry only where the speed changes: cells of 100, 100 and 80 km/h give 100
        // from metre 0 and 80 from metre 100. Gradients get one entry for each cell read, because
        // the signals below look them up by cell number.
        if (d.limiti.empty() || d.limiti.back().velocita != v)
            d.limiti.push_back({static_cast<int32_t>(inizio), v});
        d.pendenze.push_back(per_mille_di_pendenza(m.celle[i].pendenza));
    }

    // Slowdowns: a start board, then its end board, in chainage order.
    std::vector<size_t> aperti;
    for (size_t i = 0; i < m.celle.size(); ++i) {
        const cella& c = m.celle[i];
        const auto p = static_cast<int32_t>(progressiva_evento(static_cast<int64_t>(i)));
        if (c.evento == evento_inizio_rallentamento) aperti.push_back(i);
        // An end board closes the oldest slowdown still open, so overlapping ones pair in the
        // order they began. An end with none open is passed over.
        if (c.evento == evento_fine_rallentamento && !aperti.empty()) {
            const cella& s = m.celle[aperti.front()];
            d.rallentamenti.push_back(
                {static_cast<int32_t>(progressiva_evento(static_cast<int64_t>(aperti.front()))), p,
                 s.dato1, s.dato3 != 0});
            aperti.erase(aperti.begin());
        }
        if (c.evento == evento_segnale && p >= 0) {
            int32_t pendenza = 0;
            bool trovata = false;
            // A signal at metre 1020 looks at metres 920 and 970, cells 18 and 19, and takes the
            // larger signed gradient: -5 wins over -12. The flag lets the first value replace the
            // initial 0, which would otherwise beat two negative ones.
            for (int64_t q = p - metri_prima_del_segnale; q < p; q += metri_cella) {
                const int64_t k = q / metri_cella;
                // The test is on q, not k: division rounds toward zero, so metre -30 would give
                // cell 0.
                if (q < 0 || k >= static_cast<int64_t>(d.pendenze.size())) continue;
                const int32_t g = d.pendenze[static_cast<size_t>(k)];
                pendenza = trovata ? std::max(pendenza, g) : g;
                trovata = true;
            }
            d.segnali.push_back({p, pendenza});
        }
    }
    // A slowdown whose start and end share a cell keeps only its start board.
    for (const size_t i : aperti) {
        const auto p = static_cast<int32_t>(progressiva_evento(static_cast<int64_t>(i)));
        d.rallentamenti.push_back({p, p, m.celle[i].dato1, m.celle[i].dato3 != 0});
    }
    // The unpaired slowdowns were appended last and have to be moved to their place by start.
    std::stable_sort(d.rallentamenti.begin(), d.rallentamenti.end(),
                     [](const rallentamento_documento& a, const rallentamento_documento& b) {
                         return a.inizio < b.inizio;
                     });

    // The count is clamped before it serves as an index; tunnels are numbered from 1.
    const int n = std::clamp(m.numero_gallerie, 0, massimo_gallerie);
    for (int i = 1; i <= n; ++i)
        d.gallerie.push_back(
            {m.inizio_gallerie[static_cast<size_t>(i)], m.fine_gallerie[static_cast<size_t>(i)]});
    return d;
}

marcia_documenti marcia_da_modello(const modello& m, const parametri_marcia& p) {
    // Shared because the speed function below outlives this call: its copy of the pointer keeps
    // the timetable alive, and each query reads that one calculation.
    auto esito = std::make_shared<const esito_orario>(
        calcola_orario(percorso_da_scenario(m.celle, m.tabella, m.planimetria), p, true));
    marcia_documenti out;
    for (const esito_tratta& t : esito->tratte)
        if (t.verdetto != verdetto_tratta::mantenibile)
            out.tratti_stretti.push_back({esito->fermate[t.da].nome, esito->fermate[t.a].nome});
    out.velocita = [esito](int32_t da, int32_t a) -> std::optional<int32_t> {
        const std::optional<double> v = velocita_massima_kmh(*esito, da, a);
        // Converting an infinity or a NaN to an integer is undefined, so such a speed counts as
        // none.
        if (!v || !std::isfinite(*v)) return std::nullopt;
        // A run held at a limit reads back from m/s a hair below it.
        return static_cast<int32_t>(std::floor(*v + 1e-6));
    };
    return out;
}

bool compile_clean(const compile_result& r) {
    if (!r.outcome.ok() || r.stop) return false;
    if (!r.sources_present() || !r.sources_readable()) return false;
    return r.model.errore_numero == 0 && r.model.conteggio.errori == 0;
}

documents_result compute_documents(const documents_request& request) {
    documents_result out;
    compile_request c = request.compile;
    // Cleared on a copy, so the caller's request keeps its folder.
    c.output_folder.reset();
    out.compile = compile_scenario(c);
    // The compile result goes back even then, with no documents, so the caller can see what
    // stopped it.
    if (!compile_clean(out.compile)) return out;

    const dati_documenti d = dati_da_modello(out.compile.model);
    const marcia_documenti marcia = marcia_da_modello(out.compile.model, request.marcia);
    out.no_stations = d.stazioni.empty();
    const std::string& linea = out.compile.line_name;
    const std::string& treno = out.compile.train_code;
    out.documents.push_back({documento::scheda, nome_file_scheda(linea, treno),
                             componi(scheda_calcolata(d, request.options, marcia.velocita))});
    out.documents.push_back(
        {documento::ordine, nome_file_rallentamenti(linea, treno), componi(ordine_calcolato(d))});
    out.documents.push_back({documento::note, nome_file_note(linea, treno),
                             componi(note_calcolate(d, request.options, marcia.tratti_stretti))});
    return out;
}

}  // namespace binario
