// binario timetable: whether a scenario's timetable can be kept, section by
// section, from its description files (compiled in memory, nothing written) or
// from a folder of compiled files. The calculation is in running_time/.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_fault.h"
#include "cli/commands.h"
#include "common/file_names.h"
#include "common/windows_1252.h"
#include "formats/compiled_reader.h"
#include "run/diagnostics_report.h"
#include "running_time/timetable.h"
#include "service/compile_service.h"
#include "service/scenario_names.h"

namespace binario {

namespace {

struct opzioni_orario {
    std::vector<std::string> ingressi;  // LINE TRAIN, or DIR
    std::string linea, treno;           // --linea, --treno
    bool json = false, csv = false, profilo = false;
    parametri_marcia parametri;
    std::optional<double> frenatura;
};

struct scenario_letto {
    std::string linea, treno;  // UTF-8
    // The plan the route reads its curvature from, at an address that stays.
    std::unique_ptr<const planimetria_metrica> piano;
    percorso_marcia percorso;
};

scenario_letto da_sorgenti(const opzioni_orario& o) {
    compile_request r;
    r.line_file = {o.ingressi[0], base_name(o.ingressi[0]), {}};
    r.train_file = {o.ingressi[1], base_name(o.ingressi[1]), {}};
    if (!o.linea.empty()) r.line_name = o.linea;
    if (!o.treno.empty()) r.train_code = o.treno;
    // Warnings and notes are check's; only the faults are shown here.
    r.diagnostics.avvisi = false;
    compile_result esito = compile_scenario(r);
    const std::pair<const std::string*, const source_status*> sorgenti[] = {
        {&o.ingressi[0], &esito.line_source}, {&o.ingressi[1], &esito.train_source}};
    for (const auto& [percorso, s] : sorgenti) {
        if (s->state == sorgente::stato::assente)
            throw errore_ricerca{exit_io,
                                 "cannot read '" + *percorso + "': " + std::strerror(ENOENT)};
        if (s->state == sorgente::stato::illeggibile)
            throw errore_ricerca{s->too_large ? exit_bad_data : exit_io,
                                 "cannot read '" + *percorso + "': " + s->reason};
    }
    if (esito.failed_with(compile_fault::kind::refused))
        throw errore_ricerca{exit_usage, esito.outcome.fault().request.message};
    const modello& m = esito.model;
    if (esito.stop) {
        stampa_diagnostiche(m, stderr);
        throw errore_ricerca{exit_stopped, "the compile stopped with error " +
                                               std::to_string(esito.stop->numero) +
                                               "; no timetable computed"};
    }
    if (!esito.cells_built || m.errore_numero != 0 || m.conteggio.errori > 0) {
        stampa_diagnostiche(m, stderr);
        throw errore_ricerca{exit_faults,
                             "the compile recorded faults (listed above); no timetable computed"};
    }
    auto piano = std::make_unique<const planimetria_metrica>(std::move(esito.model.planimetria));
    percorso_marcia percorso = percorso_da_scenario(m.celle, m.tabella, *piano, &m.righe_voci);
    return {esito.line_name, esito.train_code, std::move(piano), std::move(percorso)};
}

scenario_letto da_compilati(const opzioni_orario& o) {
    // Without a plan file the curves are not counted; the parameters say so.
    insieme_letto l =
        o_errore_ricerca(leggi_insieme_in_cartella(o.ingressi[0], o.linea, o.treno, true));
    auto piano = std::make_unique<const planimetria_metrica>(
        l.insieme.piano ? std::move(*l.insieme.piano) : planimetria_metrica{});
    percorso_marcia percorso = percorso_da_scenario(l.insieme.celle, l.insieme.tabella, *piano);
    return {l.nomi.linea, l.nomi.treno, std::move(piano), std::move(percorso)};
}

// --- Printing --------------------------------------------------------------------------

std::string utf8(const std::string& w1252) {
    return windows_1252_to_utf8(w1252);
}

// A number for text and CSV: fixed decimals, or "-" when there is none.
std::string cifra(std::optional<double> v, int decimali = 1) {
    if (!v || !std::isfinite(*v)) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimali, *v);
    return b;
}

nlohmann::json numero_json(std::optional<double> v) {
    if (!v || !std::isfinite(*v)) return nullptr;
    return std::round(*v * 1000.0) / 1000.0;
}

// Why a section has no estimate, or nothing.
std::string nota_tratta(const esito_tratta& t) {
    if (t.limite_nullo) return "speed limit 0 at " + std::to_string(*t.limite_nullo) + " m";
    if (t.arresto) return "stalls on the climb at " + std::to_string(*t.arresto) + " m";
    return "";
}

nlohmann::json json_parametri(const parametri_usati& u) {
    return {
        {"a0_m_s2", u.accelerazione},
        {"power_w_kg", u.potenza_specifica},
        {"braking_m_s2", u.frenatura},
        {"braking_from_braked_mass", u.frenatura_da_massa},
        {"braked_mass_percent", u.massa_frenata},
        {"cars", u.vetture},
        {"car_length_m", u.lunghezza_vettura},
        {"train_length_m", u.lunghezza_treno},
        {"limit_until_tail_passes", u.limite_fino_coda},
        {"curve_coefficient", u.coefficiente_curve},
        {"curves_from_plan", u.curve_dal_piano},
        {"gravity_m_s2", gravita},
        {"step_m", 1},
    };
}

void stampa_json(const scenario_letto& s, const esito_orario& e) {
    nlohmann::json tratte = nlohmann::json::array();
    for (const esito_tratta& t : e.tratte) {
        const fermata& da = e.fermate[t.da];
        const fermata& a = e.fermate[t.a];
        tratte.push_back({
            {"from", utf8(da.nome)},
            {"to", utf8(a.nome)},
            {"from_chainage_m", da.progressiva},
            {"to_chainage_m", a.progressiva},
            {"distance_m", t.distanza},
            {"timetable_s", t.orario},
            {"bound_s", numero_json(t.limite_minimo)},
            {"estimate_s", numero_json(t.stima)},
            {"slack_s", numero_json(t.margine())},
            {"slack_percent", numero_json(t.margine_percento())},
            {"slack_over_bound_s", numero_json(t.margine_sul_limite())},
            {"verdict", nome_verdetto(t.verdetto)},
            {"stall_chainage_m", t.arresto ? nlohmann::json(*t.arresto) : nlohmann::json(nullptr)},
            {"zero_limit_chainage_m",
             t.limite_nullo ? nlohmann::json(*t.limite_nullo) : nlohmann::json(nullptr)},
        });
    }
    const nlohmann::json j = {
        {"line", s.linea},
        {"train", s.treno},
        {"parameters", json_parametri(e.parametri)},
        {"sections", tratte},
        {"totals",
         {{"timetable_s", e.orario_totale},
          {"bound_s", numero_json(e.limite_totale)},
          {"estimate_s", numero_json(e.stima_totale)}}},
        {"keepable", !e.impossibile()},
    };
    std::printf("%s\n", j.dump(2).c_str());
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string campo_csv(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (const char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

void stampa_csv(const esito_orario& e) {
    std::printf(
        "from,to,from_chainage_m,to_chainage_m,distance_m,timetable_s,bound_s,estimate_s,slack_s,"
        "slack_percent,verdict,note\n");
    for (const esito_tratta& t : e.tratte) {
        const fermata& da = e.fermate[t.da];
        const fermata& a = e.fermate[t.a];
        std::printf("%s,%s,%d,%d,%lld,%lld,%s,%s,%s,%s,%s,%s\n", campo_csv(utf8(da.nome)).c_str(),
                    campo_csv(utf8(a.nome)).c_str(), da.progressiva, a.progressiva,
                    static_cast<long long>(t.distanza), static_cast<long long>(t.orario),
                    cifra(t.limite_minimo, 2).c_str(), cifra(t.stima, 2).c_str(),
                    cifra(t.margine(), 2).c_str(), cifra(t.margine_percento(), 1).c_str(),
                    nome_verdetto(t.verdetto), campo_csv(nota_tratta(t)).c_str());
    }
}

void stampa_profilo(const percorso_marcia& p, const esito_orario& e) {
    std::printf("section,chainage_m,limit_kmh,speed_kmh,time_s\n");
    for (const punto_profilo_marcia& q : campiona_profilo(p, e, 10))
        std::printf("%zu,%d,%.0f,%.2f,%.2f\n", q.tratta + 1, q.progressiva, q.limite_kmh,
                    q.velocita_kmh, q.tempo);
}

void stampa_testo(const scenario_letto& s, const esito_orario& e) {
    std::printf("Timetable of line '%s', train '%s': %zu stations, %zu sections\n\n",
                s.linea.c_str(), s.treno.c_str(), e.fermate.size(), e.tratte.size());
    std::printf("%-20s %-20s %8s %9s %8s %8s %8s %7s  %s\n", "From", "To", "Dist m", "Timetbl s",
                "Bound s", "Est. s", "Slack s", "Slack %", "Verdict");
    for (const esito_tratta& t : e.tratte) {
        const std::string nota = nota_tratta(t);
        std::printf("%-20s %-20s %8lld %9lld %8s %8s %8s %7s  %s%s%s\n",
                    utf8(e.fermate[t.da].nome).c_str(), utf8(e.fermate[t.a].nome).c_str(),
                    static_cast<long long>(t.distanza), static_cast<long long>(t.orario),
                    cifra(t.limite_minimo).c_str(), cifra(t.stima).c_str(),
                    cifra(t.margine()).c_str(), cifra(t.margine_percento()).c_str(),
                    nome_verdetto(t.verdetto), nota.empty() ? "" : " (",
                    nota.empty() ? "" : (nota + ")").c_str());
    }
    int64_t distanza = 0;
    for (const esito_tratta& t : e.tratte) distanza += t.distanza;
    std::printf("%-20s %-20s %8lld %9lld %8s %8s\n\n", "Total", "",
                static_cast<long long>(distanza), static_cast<long long>(e.orario_totale),
                cifra(e.limite_totale).c_str(), cifra(e.stima_totale).c_str());
    const parametri_usati& u = e.parametri;
    std::printf(
        "Slack is the timetabled time less the estimate (less the bound where there is\n"
        "no estimate), in seconds and in per cent of it.\n");
    std::printf(
        "Parameters: a0 %.2f m/s2, p %.1f W/kg, b %.3f m/s2%s, train %.0f m (%d cars x "
        "%.1f m), limits %s, curves %.0f/R per mille%s.\n",
        u.accelerazione, u.potenza_specifica, u.frenatura,
        u.frenatura_da_massa
            ? (" (from braked mass " + std::to_string(u.massa_frenata) + " %)").c_str()
            : "",
        u.lunghezza_treno, u.vetture, u.lunghezza_vettura,
        u.limite_fino_coda ? "held until the tail passes" : "taken at the head",
        u.coefficiente_curve, u.curve_dal_piano ? "" : " (no plan: curves not counted)");
}

int esegui_orario(const opzioni_orario& o) {
    try {
        if (o.ingressi.empty() || o.ingressi.size() > 2)
            throw errore_ricerca{exit_usage,
                                 "give the two description files LINE TRAIN or a folder DIR"};
        if (o.json + o.csv > 1) throw errore_ricerca{exit_usage, "give --json or --csv, not both"};
        if (o.profilo && o.json)
            throw errore_ricerca{exit_usage, "--profile prints CSV; it does not go with --json"};
        const scenario_letto s = o.ingressi.size() == 2 ? da_sorgenti(o) : da_compilati(o);
        parametri_marcia p = o.parametri;
        p.frenatura = o.frenatura;
        const esito_orario e = calcola_orario(s.percorso, p, o.profilo);
        if (o.profilo)
            stampa_profilo(s.percorso, e);
        else if (o.json)
            stampa_json(s, e);
        else if (o.csv)
            stampa_csv(e);
        else
            stampa_testo(s, e);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw errore_ricerca{
                exit_io, std::string("cannot write to standard output: ") + std::strerror(errno)};
        return e.impossibile() ? exit_faults : exit_ok;
    } catch (const errore_ricerca& e) {
        std::fprintf(stderr, "binario timetable: %s\n", e.messaggio.c_str());
        return e.stato;
    }
}

}  // namespace

void registra_timetable(CLI::App& app, elenco_azioni& azioni) {
    auto o = std::make_shared<opzioni_orario>();
    CLI::App* cmd = app.add_subcommand(
        "timetable",
        "Tell whether a scenario's timetable can be kept: for each section between two "
        "stations, the timetabled time, the least time the speed limits allow and an "
        "estimated run.");
    cmd->add_option("INPUT", o->ingressi,
                    "The two description files LINE TRAIN (compiled in memory, only read), or a "
                    "folder DIR of compiled files")
        ->expected(1, 2);
    cmd->add_option("--linea", o->linea,
                    "Line name; by default from LINE's name or from the compiled files found");
    cmd->add_option("--treno", o->treno,
                    "Train code; by default from TRAIN's name or from the compiled files found");
    cmd->add_flag("--json", o->json, "Print the sections, totals and parameters as JSON");
    cmd->add_flag("--csv", o->csv, "Print one CSV row per section");
    cmd->add_flag("--profile", o->profilo,
                  "Print the estimated run as CSV, one row per 10 m of each section: chainage, "
                  "limit, estimated speed, time since the departure");
    cmd->add_option("--accel", o->parametri.accelerazione,
                    "a0, the most the traction gives, m/s2 (default 0.5)")
        ->check(CLI::Range(0.01, 5.0));
    cmd->add_option("--power", o->parametri.potenza_specifica,
                    "p, traction power per unit of mass, W/kg: a(v) = min(a0, p/v) (default 10)")
        ->check(CLI::Range(0.1, 1000.0));
    cmd->add_option("--braking", o->frenatura,
                    "b, braking deceleration, m/s2 (default: 0.0075 x braked-mass percentage + "
                    "0.076)")
        ->check(CLI::Range(0.01, 5.0));
    cmd->add_option("--car-length", o->parametri.lunghezza_vettura,
                    "Metres per car; the train's length is cars x this (default 18)")
        ->check(CLI::Range(0.0, 100.0));
    cmd->add_flag("--tail,!--no-tail", o->parametri.limite_fino_coda,
                  "Whether a limit holds until the train's tail has passed it (default: it does)");
    cmd->add_option("--curve-coefficient", o->parametri.coefficiente_curve,
                    "k of the curves' equivalent gradient k/R per mille (default 800)")
        ->check(CLI::Range(0.0, 10000.0));
    cmd->footer(
        "The bound is the sum of 1 m / limit with the slowdowns: a timetable below it cannot\n"
        "be kept by any train. The estimate runs a train with the parameters above from\n"
        "stand to stand; the model and its sources are in docs/running_time.md.\n"
        "Example: binario timetable \"my/Lavena_Torre Alta_linea.txt\" \"my/Lavena_Torre "
        "Alta_A 1-.txt\"\n"
        "Example: binario timetable out --profile > run.csv\n"
        "Exit status: 0 every section can be kept (at least its bound); 1 some section is\n"
        "below its bound, or the compile recorded faults (listed, no table); 2 the compile\n"
        "stopped with error 1250 or 1251; 64 usage; 65 malformed compiled file or a\n"
        "description file larger than 64 MB; 74 a file cannot be read or written.");
    cmd->callback([o, &azioni] { azioni.push_back([o]() -> int { return esegui_orario(*o); }); });
}

}  // namespace binario
