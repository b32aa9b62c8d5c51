#include "view/page_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "common/windows_1252.h"
#include "formats/compiled_records.h"
#include "lsp/record_guide.h"
#include "model/format_facts.h"
#include "render/polyline.h"

namespace binario {

namespace {

// Tolerances of the plan's levels of detail, in metres: the page takes the
// coarsest one finer than half a pixel of its current scale.
constexpr double tolleranze_piano[] = {0.25, 2.0, 16.0, 128.0, 1024.0};

// Numbers of the plan and the heights with a tenth of a millimetre: finer than
// any zoom shows, and short in the page.
double arrotondato(double v) {
    return std::round(v * 10000.0) / 10000.0;
}

// Steps of a profile, each value as the cells hold it read by `valore` (km/h of a
// speed byte, per mille of a gradient byte): the page shows them as they are.
template <typename Lettura>
nlohmann::json gradini(const std::vector<gradino_profilo>& g, Lettura valore) {
    nlohmann::json a = nlohmann::json::array();
    for (const gradino_profilo& s : g) a.push_back({s.inizio, s.fine, valore(s.valore)});
    return a;
}

int32_t come_registrato(int v) {
    return v;
}
int32_t kmh_del_gradino(int v) {
    return kmh_di_velocita(static_cast<uint8_t>(v));
}
int32_t per_mille_del_gradino(int v) {
    return per_mille_di_pendenza(static_cast<uint8_t>(v));
}

nlohmann::json piano(const planimetria_metrica& p, int64_t lunghezza) {
    if (!p.esiste()) return nullptr;
    const int64_t ultimo = std::min<int64_t>(lunghezza, p.ultimo_metro);
    std::vector<point_2d> punti;
    std::vector<int64_t> metri;
    for (int64_t m = 0; m <= ultimo; ++m) {
        const auto i = static_cast<int32_t>(m);
        if (p.tipo(i, 0) == tipo_valore::vuoto || p.tipo(i, 1) == tipo_valore::vuoto) continue;
        const double x = p.valore(i, 0), y = p.valore(i, 1);
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e12 || std::fabs(y) > 1e12)
            continue;
        punti.push_back({x, y});
        metri.push_back(m);
    }
    if (punti.empty()) return nullptr;
    nlohmann::json livelli = nlohmann::json::array();
    for (const double t : tolleranze_piano) {
        nlohmann::json piatti = nlohmann::json::array();  // metre, x, y, metre, x, y, ...
        for (const size_t k : simplify_polyline(punti, t)) {
            piatti.push_back(metri[k]);
            piatti.push_back(arrotondato(punti[k].x));
            piatti.push_back(arrotondato(punti[k].y));
        }
        livelli.push_back({{"tol", t}, {"pts", std::move(piatti)}});
    }
    return {{"levels", std::move(livelli)}};
}

// The records of the description files, read on demand by file and line.
class lettore_record {
  public:
    explicit lettore_record(const std::vector<file_sorgente>& sorgenti) {
        for (size_t f = 0; f < sorgenti.size() && f < 2; ++f) {
            file_[f].nome = sorgenti[f].nome;
            std::string_view t = sorgenti[f].testo;
            while (!t.empty()) {
                const size_t a = t.find('\n');
                std::string_view r = t.substr(0, a);
                if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
                file_[f].righe.push_back(r);
                if (a == std::string_view::npos) break;
                t.remove_prefix(a + 1);
            }
            file_[f].sezioni = lsp::sections_of_lines(
                f == 0 ? lsp::file_kind::line : lsp::file_kind::train, sorgenti[f].testo);
        }
    }

    // The index in `record` of the record at line `riga` (from 1) of file `f`
    // (1 line, 2 train), or -1.
    int indice(uint8_t f, int32_t riga) {
        if (f < 1 || f > 2 || riga < 1) return -1;
        const sorgente_letta& s = file_[f - 1];
        if (static_cast<size_t>(riga) > s.righe.size()) return -1;
        const auto chiave = std::pair{f, riga};
        if (auto t = trovati_.find(chiave); t != trovati_.end()) return t->second;
        const std::string_view testo = s.righe[static_cast<size_t>(riga - 1)];
        nlohmann::json r = {{"file", s.nome}, {"line", riga}, {"text", as_utf8(testo)}};
        const size_t i = static_cast<size_t>(riga - 1);
        const lsp::record_line chiave_sola = lsp::read_record_line(testo, nullptr);
        const lsp::record_kind* k = nullptr;
        if (i < s.sezioni.size() && s.sezioni[i].has_value())
            k = lsp::recognise(s.sezioni[i].value(), chiave_sola.keyword);
        nlohmann::json campi = nlohmann::json::array();
        if (k != nullptr) {
            const lsp::record_line letto = lsp::read_record_line(testo, k);
            r["what"] = std::string(k->what);
            r["keyword"] = as_utf8(letto.keyword);
            for (size_t n = 0; n < k->fields.size(); ++n) {
                const bool testo_finale = k->text_last && n + 1 == k->fields.size();
                nlohmann::json v = nullptr;
                if (testo_finale)
                    v = as_utf8(letto.text);
                else if (n < letto.numbers.size())
                    v = letto.numbers[n];
                campi.push_back({std::string(k->fields[n]), std::move(v)});
            }
        }
        r["fields"] = std::move(campi);
        record.push_back(std::move(r));
        const int indice = static_cast<int>(record.size()) - 1;
        trovati_[chiave] = indice;
        return indice;
    }

    nlohmann::json record = nlohmann::json::array();

  private:
    struct sorgente_letta {
        std::string nome;
        std::vector<std::string_view> righe;
        std::vector<std::optional<lsp::section>> sezioni;
    };
    sorgente_letta file_[2];
    std::map<std::pair<uint8_t, int32_t>, int> trovati_;
};

}  // namespace

nlohmann::json dati_pagina(const ingresso_pagina& in) {
    const scenario_disegnabile& s = in.scenario;
    const contenuto_disegno c = leggi_contenuto(s);
    lettore_record lettore(in.sorgenti);
    nlohmann::json celle = nlohmann::json::object();

    // The cell a mark wrote, decoded by the page, and the record that wrote it.
    auto segna = [&](nlohmann::json& mark, int64_t cella) {
        if (cella < 0 || cella >= static_cast<int64_t>(s.celle.size())) return;
        mark["cell"] = cella;
        nlohmann::json campi = nlohmann::json::array();
        const binario::cella& x = s.celle[static_cast<size_t>(cella)];
        campi_cella(x, [&](const char*, auto v) { campi.push_back(v); });
        // What the fields mean, read by the format's rules (cellMeanings names them).
        campi.push_back(progressiva_evento(cella));
        campi.push_back(inizio_cella(cella));
        campi.push_back(kmh_di_velocita(x.velocita));
        campi.push_back(per_mille_di_pendenza(x.pendenza));
        celle[std::to_string(cella)] = std::move(campi);
        if (in.provenienza == nullptr) return;
        const registrazione* o = in.provenienza->autore(bersaglio::evento, cella);
        if (o == nullptr) return;
        const int r = lettore.indice(o->file, o->riga);
        if (r >= 0) mark["rec"] = r;
    };
    auto cella_di = [](int64_t p) { return p / metri_cella + 1; };

    nlohmann::json marks = nlohmann::json::array();
    for (const int64_t p : c.segnali) {
        nlohmann::json m = {{"k", "signal"}, {"ch", p}};
        segna(m, cella_di(p));
        marks.push_back(std::move(m));
    }
    for (const cartello_disegno& b : c.cartelli) {
        const int destra = destra_indicatori(b.dato1);
        nlohmann::json m = {{"k", "board"},
                            {"ch", b.progressiva},
                            {"label", std::to_string(sinistra_indicatori(b.dato1)) +
                                          (destra != 0 ? "/" + std::to_string(destra) : "")}};
        segna(m, cella_di(b.progressiva));
        marks.push_back(std::move(m));
    }
    for (const indicazione_disegno& b : c.indicazioni) {
        nlohmann::json m = {{"k", "direction"},
                            {"ch", b.progressiva},
                            {"label", windows_1252_to_utf8(b.testo)},
                            {"row", b.riga}};
        segna(m, cella_di(b.progressiva));
        marks.push_back(std::move(m));
    }
    for (const cartello_disegno& b : c.avvisi) {
        nlohmann::json m = {{"k", "warning"}, {"ch", b.progressiva}, {"label", b.dato1}};
        segna(m, cella_di(b.progressiva));
        marks.push_back(std::move(m));
    }
    for (const rallentamento_disegno& r : c.rallentamenti) {
        nlohmann::json m = {{"k", "slowdown"},
                            {"ch", r.inizio},
                            {"end", r.fine},
                            {"label", r.velocita},
                            {"reversed", r.rovescio}};
        segna(m, cella_di(r.inizio));
        marks.push_back(std::move(m));
    }
    nlohmann::json righe = nlohmann::json::object();
    for (const stazione_disegno& st : c.stazioni) {
        nlohmann::json m = {{"k", "station"},
                            {"ch", st.progressiva},
                            {"label", windows_1252_to_utf8(st.testo)},
                            {"from", st.banchina_inizio},
                            {"to", st.banchina_fine},
                            {"dep", st.partenza},
                            {"stop", st.sosta},
                            {"row", st.riga}};
        // The station's own mark in the cells names its row.
        for (size_t i = 0; i < s.celle.size(); ++i)
            if (s.celle[i].evento == evento_stazione && s.celle[i].dato1 == st.riga) {
                segna(m, static_cast<int64_t>(i));
                break;
            }
        nlohmann::json riga = nlohmann::json::object();
        campi_voce(s.tabella[static_cast<size_t>(st.riga)], [&](const char* nome, const auto& v) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, std::string>)
                riga[nome] = windows_1252_to_utf8(v);
            else
                riga[nome] = v;
        });
        righe[std::to_string(st.riga)] = std::move(riga);
        marks.push_back(std::move(m));
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const nlohmann::json& a, const nlohmann::json& b) {
                         return a["ch"].get<int64_t>() < b["ch"].get<int64_t>();
                     });

    nlohmann::json altezze = nlohmann::json::array();  // chainage, height, ...
    for (const punto_profilo& p : profilo_altimetrico(s.celle, c.lunghezza, 0.0)) {
        altezze.push_back(p.progressiva);
        altezze.push_back(arrotondato(p.quota));
    }
    nlohmann::json gallerie = nlohmann::json::array();
    for (const tratto_galleria& g : c.gallerie)
        gallerie.push_back(
            {inizio_cella(g.prima_cella), inizio_cella(int64_t{g.ultima_cella} + 1), g.tipo});
    nlohmann::json curve = nlohmann::json::array();
    for (const curva_disegno& k : c.curve)
        curve.push_back({k.inizio, k.fine, std::lround(k.raggio()), k.sinistra()});
    // The estimated run: per section, chainage and km/h (to a tenth) in turn.
    nlohmann::json stimata = nlohmann::json::array();
    for (const std::vector<punto_marcia_stimata>& t : c.marcia_stimata) {
        nlohmann::json punti = nlohmann::json::array();
        for (const punto_marcia_stimata& q : t) {
            punti.push_back(q.progressiva);
            punti.push_back(std::round(q.velocita_kmh * 10.0) / 10.0);
        }
        stimata.push_back(std::move(punti));
    }
    nlohmann::json diagnostiche = nlohmann::json::array();
    for (const diagnostica_pagina& d : in.diagnostiche)
        diagnostiche.push_back({{"ch", d.progressiva ? nlohmann::json(*d.progressiva) : nullptr},
                                {"error", d.errore},
                                {"text", d.testo}});
    nlohmann::json nomi_campi = nlohmann::json::array();
    const cella vuota{};
    campi_cella(vuota, [&](const char* nome, auto) { nomi_campi.push_back(nome); });
    nlohmann::json eventi = nlohmann::json::object();
    for (int e = 0; e < 256; ++e)
        if (const char* n = nome_evento_cella(static_cast<uint8_t>(e)))
            eventi[std::to_string(e)] = n;
    nlohmann::json file = nlohmann::json::array();
    for (const file_sorgente& f : in.sorgenti) file.push_back(f.nome);

    return {
        {"line", windows_1252_to_utf8(c.linea)},
        {"train", windows_1252_to_utf8(c.treno)},
        {"length", c.lunghezza},
        {"axisEnd", c.fine_asse},
        {"sources", std::move(file)},
        {"plan", piano(s.planimetria, c.lunghezza)},
        {"heights", std::move(altezze)},
        {"gradients", gradini(c.pendenze, per_mille_del_gradino)},
        {"limits", gradini(c.limiti, kmh_del_gradino)},
        {"effective", gradini(c.limite_effettivo, come_registrato)},
        {"estimated", std::move(stimata)},
        {"adhesion", gradini(c.aderenze, come_registrato)},
        {"tunnels", std::move(gallerie)},
        {"curves", std::move(curve)},
        {"marks", std::move(marks)},
        {"cells", std::move(celle)},
        {"cellFields", std::move(nomi_campi)},
        {"cellMeanings", {"eventsAt", "profileFrom", "speedKmh", "gradientPerMille"}},
        {"events", std::move(eventi)},
        {"rows", std::move(righe)},
        {"records", std::move(lettore.record)},
        {"diagnostics", std::move(diagnostiche)},
    };
}

}  // namespace binario
