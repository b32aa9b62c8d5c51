// binario render: draws a scenario as an SVG picture, either from its two
// description files (compiled in memory: nothing is written but the picture, and
// the description files are left as they are) or from a folder of compiled files.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/app.h"
#include "cli/commands.h"
#include "cli/drawn_scenario.h"
#include "render/diagnostic_marks.h"
#include "render/render_svg.h"
#include "run/diagnostics_report.h"

namespace binario {

namespace {

constexpr double quota_massima = 1000000.0;

struct opzioni_render {
    richiesta_disegno richiesta;  // LINE TRAIN or --compiled DIR, --linea, --treno
    double quota_iniziale = 0.0;
    std::string uscita;
};

// The compile's diagnostics as flags at their chainages, each with its line of
// the report.
opzioni_disegno opzioni_con_diagnostiche(const modello& m, double quota_iniziale) {
    opzioni_disegno od;
    od.quota_iniziale = quota_iniziale;
    for (const diagnostica& d : m.diagnostiche) {
        if (const auto p = progressiva_diagnostica(m, d))
            od.bandierine.push_back({*p, !d.avviso, riga_diagnostica(d)});
        else
            ++od.diagnostiche_senza_posto;
    }
    return od;
}

int esegui_render(const opzioni_render& o) {
    try {
        if (!std::isfinite(o.quota_iniziale) || std::fabs(o.quota_iniziale) > quota_massima)
            fallisci_comando("render", exit_usage,
                             "--start-height must be a number of metres from -%.0f to %.0f",
                             quota_massima, quota_massima);
        const scenario_letto s = leggi_scenario(o.richiesta);
        const std::string svg =
            disegna_svg(s.disegnabile(), opzioni_con_diagnostiche(s.m, o.quota_iniziale));
        scrivi_uscita("render", o.uscita, svg, s.letti);
        return stato_finale(s);
    } catch (const uscita_anticipata& u) {
        return u.stato;
    }
}

}  // namespace

void registra_render(CLI::App& app, elenco_azioni& azioni) {
    auto o = std::make_shared<opzioni_render>();
    CLI::App* cmd = app.add_subcommand(
        "render", "Draw a scenario as an SVG picture: the track plan and the profile.");
    aggiungi_opzioni_scenario(cmd, o->richiesta, "picture");
    cmd->add_option("--start-height", o->quota_iniziale,
                    "Height in metres at chainage 0 for the profile (default 0)");
    cmd->add_option("-o,--out,--output", o->uscita,
                    "SVG file to write (replaced whole); '-' writes the picture to standard "
                    "output")
        ->required();
    cmd->footer(
        "The picture is drawn only from what the compiled files carry (cells, table, plan),\n"
        "so both ways give the same picture for the same scenario. The profile's height is\n"
        "the sum of the cells' gradients over 50 m each, up to the line's length.\n"
        "Exit status: 0 picture written; 1 the compile recorded faults (picture written, the\n"
        "faults listed) or the line file gives no length (nothing written); 2 the compile\n"
        "stopped (nothing written); 64 usage; 65 malformed compiled file; 74 a file cannot\n"
        "be read or written.\n"
        "Example: binario render \"src/Lavena_Torre Alta_linea.txt\" \"src/Lavena_Torre "
        "Alta_A 1-.txt\" -o line.svg\n"
        "Example: binario render --compiled out -o line.svg\n"
        "Example: binario render --compiled out -o - | gzip > line.svgz");
    cmd->callback([o, &azioni] { azioni.push_back([o]() -> int { return esegui_render(*o); }); });
}

}  // namespace binario
