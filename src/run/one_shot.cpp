#include "run/one_shot.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/file_names.h"
#include "common/text_file_writer.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "documents/line_notes.h"
#include "documents/slowdown_order.h"
#include "documents/train_sheet.h"
#include "file_set/file_replace.h"
#include "run/platform.h"
#include "service/source_files.h"

namespace binario {

compile_result memorizza_percorso(const std::string& linea, const std::string& treno,
                                  const std::string& cartella, int32_t j) {
    compile_request r;
    r.line_file = {percorso_in(cartella, nome_file_linea(linea)), nome_file_linea(linea), {}};
    r.train_file = {
        percorso_in(cartella, nome_file_treno(linea, treno)), nome_file_treno(linea, treno), {}};
    r.line_name = linea;
    r.train_code = treno;
    r.output_folder = cartella;
    r.build_plan = j != 0;
    r.delete_consumed_sources = true;
    // The run writes whatever the compile gives, faults and all, as it always has.
    r.writes = write_rule::always;
    // It compiles only the built-in scenario, whose timetable is kept with room to
    // spare, so the running-time check could never warn here; it would cost a
    // fifth of the run.
    r.check_timetable = false;
    return compile_scenario(r);
}

namespace {
const std::string linea_avvio = "Lavena_Torre Alta";
const std::string treno_avvio = "A 1";
}  // namespace

std::vector<std::string> nomi_avvio() {
    const std::string& l = linea_avvio;
    const std::string& t = treno_avvio;
    return {nome_file_linea(l),      nome_file_treno(l, t),
            nome_file_note(l, t),    nome_file_rallentamenti(l, t),
            nome_file_scheda(l, t),  nome_file_piano(l),
            nome_file_tabella(l, t), nome_file_celle(l, t)};
}

std::optional<std::string> file_altrui(const std::string& cartella, const std::string& linea,
                                       const std::string& treno) {
    struct propria {
        std::string nome;
        std::span<const std::string_view> righe;
    };
    const propria proprie[] = {
        {nome_file_linea(linea), righe_linea()},
        {nome_file_treno(linea, treno), righe_treno()},
        {nome_file_note(linea, treno), righe_note()},
        {nome_file_rallentamenti(linea, treno), righe_rallentamenti()},
        {nome_file_scheda(linea, treno), righe_scheda()},
    };
    // What no run may replace (a folder, a device, a FIFO) is refused as such, before
    // anything is read to compare.
    for (const propria& p : proprie) controlla_destinazione(percorso_in(cartella, p.nome));
    for (const propria& p : proprie) {
        const std::string percorso = percorso_in(cartella, p.nome);
        const sorgente s = leggi_sorgente(percorso, percorso);
        if (s.stato_file == sorgente::stato::assente) continue;
        if (s.stato_file == sorgente::stato::letto && s.testo == componi_righe(p.righe)) continue;
        return percorso;
    }
    return std::nullopt;
}

compile_result esegui_avvio(const std::string& cartella, bool sostituisci) {
    const std::string& linea = linea_avvio;
    const std::string& treno = treno_avvio;
    mostra_attesa();
    std::unique_ptr<blocco_cartella> blocco;
    try {
        // The folder is this run's from the first file to the last.
        blocco = prendi_cartella(cartella, {}, system_file_ops(), nomi_avvio());
        if (!sostituisci) {
            if (std::optional<std::string> altrui = file_altrui(cartella, linea, treno)) {
                compile_result rifiutato;
                rifiutato.outcome = compile_fault::refused_by(request_fault{
                    request_fault::kind::existing_file_differs,
                    "'" + *altrui +
                        "' exists and is not the file the run writes; nothing was written "
                        "(--force replaces it)"});
                return rifiutato;
            }
        }
        // The description files and the documents as one set: a disk that fills
        // half-way leaves none of them.
        const std::string testi[] = {
            componi_righe(righe_linea()), componi_righe(righe_treno()), componi_righe(righe_note()),
            componi_righe(righe_rallentamenti()), componi_righe(righe_scheda())};
        sostituisci_file_insieme(
            {{percorso_in(cartella, nome_file_linea(linea)), testi[0]},
             {percorso_in(cartella, nome_file_treno(linea, treno)), testi[1]},
             {percorso_in(cartella, nome_file_note(linea, treno)), testi[2]},
             {percorso_in(cartella, nome_file_rallentamenti(linea, treno)), testi[3]},
             {percorso_in(cartella, nome_file_scheda(linea, treno)), testi[4]}});
    } catch (const file_error& e) {
        compile_result fallito;
        fallito.outcome = compile_fault::io_of(compile_fault::kind::write_failed,
                                               io_failure{e.percorso(), e.motivo()});
        return fallito;
    }
    return memorizza_percorso(linea, treno, cartella, 1);
}

}  // namespace binario
