// binario view: writes one self-contained HTML page to explore a scenario: plan,
// profile and speed on one chainage axis, zoom and pan, each mark's record and
// cell, the diagnostics, a station search. From the description files (compiled
// in memory, only read) or from a folder of compiled files.
#include <memory>
#include <string>

#include "cli/app.h"
#include "cli/commands.h"
#include "cli/drawn_scenario.h"
#include "render/diagnostic_marks.h"
#include "run/diagnostics_report.h"
#include "view/page_data.h"
#include "view/view_page.h"

namespace binario {

namespace {

struct opzioni_view {
    richiesta_disegno richiesta = con_comando("view");
    std::string uscita;

    static richiesta_disegno con_comando(const char* comando) {
        richiesta_disegno r;
        r.comando = comando;
        return r;
    }
};

int esegui_view(const opzioni_view& o) {
    try {
        const scenario_letto s = leggi_scenario(o.richiesta);
        ingresso_pagina in{s.disegnabile(), nullptr, {}, {}};
        if (s.da_sorgenti) {
            in.provenienza = &s.m.provenienza;
            in.sorgenti = {{s.m.nomi_file[1], s.testo_linea}, {s.m.nomi_file[2], s.testo_treno}};
            for (const diagnostica& d : s.m.diagnostiche)
                in.diagnostiche.push_back(
                    {progressiva_diagnostica(s.m, d), !d.avviso, riga_diagnostica(d)});
        }
        scrivi_uscita("view", o.uscita, pagina_html(dati_pagina(in)), s.letti);
        return stato_finale(s);
    } catch (const uscita_anticipata& u) {
        return u.stato;
    }
}

}  // namespace

void registra_view(CLI::App& app, elenco_azioni& azioni) {
    auto o = std::make_shared<opzioni_view>();
    CLI::App* cmd = app.add_subcommand(
        "view", "Write an interactive HTML page to explore a scenario along its chainage.");
    aggiungi_opzioni_scenario(cmd, o->richiesta, "page",
                              "; marks then show the cells they wrote, without records");
    cmd->add_option("-o,--out,--output", o->uscita,
                    "HTML file to write (replaced whole); '-' writes the page to standard output")
        ->required();
    cmd->footer(
        "The page holds its style, script and data: it fetches nothing and opens offline in\n"
        "any browser. Wheel, + and - zoom; drag and the arrow keys pan; 0 shows the whole\n"
        "line. Pointing at a mark shows the record that wrote it (file:line and its fields)\n"
        "and the cell it wrote.\n"
        "Exit status: 0 page written; 1 the compile recorded faults (page written, the faults\n"
        "listed) or the line file gives no length (nothing written); 2 the compile stopped\n"
        "(nothing written); 64 usage; 65 malformed compiled file; 74 a file cannot be read or\n"
        "written.\n"
        "Example: binario view \"src/Lavena_Torre Alta_linea.txt\" \"src/Lavena_Torre "
        "Alta_A 1-.txt\" -o line.html\n"
        "Example: binario view --compiled out -o line.html");
    cmd->callback([o, &azioni] { azioni.push_back([o]() -> int { return esegui_view(*o); }); });
}

}  // namespace binario
