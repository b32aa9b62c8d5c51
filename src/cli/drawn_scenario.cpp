#include "cli/drawn_scenario.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/app.h"
#include "cli/command_fault.h"
#include "common/file_names.h"
#include "formats/compiled_limits.h"
#include "platform/utf8_paths.h"
#include "run/diagnostics_report.h"
#include "service/compile_service.h"
#include "service/file_access.h"
#include "service/scenario_names.h"

namespace binario {

namespace {

[[noreturn]] void fallisci_con(const char* comando, int stato, const char* formato,
                               va_list argomenti) {
    std::fprintf(stderr, "binario %s: ", comando);
    std::vfprintf(stderr, formato, argomenti);
    std::fputc('\n', stderr);
    throw uscita_anticipata{stato};
}

}  // namespace

void fallisci_comando(const char* comando, int stato, const char* formato, ...) {
    va_list argomenti;
    va_start(argomenti, formato);
    fallisci_con(comando, stato, formato, argomenti);
}

namespace {

const char* comando_corrente = "render";

[[noreturn]] __attribute__((format(printf, 2, 3))) void fallisci(int stato, const char* formato,
                                                                 ...) {
    va_list argomenti;
    va_start(argomenti, formato);
    fallisci_con(comando_corrente, stato, formato, argomenti);
}

// --- From the description files ---------------------------------------------------------

// A description file that is missing or cannot be read ends the command.
void fallisci_se_illeggibile(const std::string& percorso, const source_status& s) {
    if (s.state == sorgente::stato::assente)
        fallisci(exit_io, "cannot read '%s': %s", percorso.c_str(), std::strerror(ENOENT));
    if (s.state == sorgente::stato::illeggibile)
        fallisci(s.too_large ? exit_bad_data : exit_io, "cannot read '%s': %s", percorso.c_str(),
                 s.reason.c_str());
}

void da_sorgenti(const richiesta_disegno& o, scenario_letto& s) {
    modello& m = s.m;
    std::vector<std::string>& letti = s.letti;
    const std::string& file_linea = o.file_linea;
    const std::string& file_treno = o.file_treno;
    compile_request r;
    r.line_file = {file_linea, base_name(file_linea), {}};
    r.train_file = {file_treno, base_name(file_treno), {}};
    if (!o.linea.empty()) r.line_name = o.linea;
    if (!o.treno.empty()) r.train_code = o.treno;
    compile_result esito = compile_scenario(r);
    fallisci_se_illeggibile(file_linea, esito.line_source);
    fallisci_se_illeggibile(file_treno, esito.train_source);
    if (esito.failed_with(compile_fault::kind::refused)) {
        const request_fault& f = esito.outcome.fault().request;
        if (f.what == request_fault::kind::line_name_unknown)
            fallisci(exit_usage,
                     "cannot tell the line name from '%s' (expected NAME_linea.txt); pass --linea "
                     "NAME",
                     file_linea.c_str());
        if (f.what == request_fault::kind::train_code_unknown)
            fallisci(exit_usage,
                     "cannot tell the train code from '%s' (expected %s_CODE-.txt); pass --treno "
                     "CODE",
                     file_treno.c_str(), esito.line_name.c_str());
        fallisci(exit_usage, "%s", f.message.c_str());
    }
    letti = {file_linea, file_treno};
    m = std::move(esito.model);

    if (esito.stop) {
        stampa_diagnostiche(m, stderr);
        fallisci(exit_stopped, "the compile stopped with error %d; nothing drawn",
                 static_cast<int>(esito.stop->numero));
    }
    if (!esito.cells_built) {
        stampa_diagnostiche(m, stderr);
        fallisci(exit_faults,
                 "the compile of '%s' built no cells (see the faults above); nothing drawn",
                 file_linea.c_str());
    }
    // Faults leave a model that is still drawn, as its compiled files would be
    // written; they are reported after the picture. The records' text comes from
    // the files as read a moment ago for the compile.
    for (auto [percorso, testo] :
         {std::pair{&file_linea, &s.testo_linea}, std::pair{&file_treno, &s.testo_treno}}) {
        auto letto = read_file(*percorso);
        if (!letto.ok())
            fallisci(exit_io, "cannot read '%s': %s", letto.fault().path.c_str(),
                     letto.fault().reason.c_str());
        *testo = std::move(letto).value();
    }
}

// --- From compiled files ----------------------------------------------------------------------

// The set is read under the folder's lock by the library (service/compiled_set.h);
// a fault ends the command.
void da_compilati(const richiesta_disegno& o, scenario_letto& letto) {
    auto insieme = leggi_insieme_in_cartella(o.compilati, o.linea, o.treno, true);
    if (!insieme.ok()) fallisci(stato_di(insieme.fault()), "%s", insieme.fault().message.c_str());
    insieme_letto& l = insieme.value();
    letto.letti = {l.percorso_tabella, l.percorso_celle, l.percorso_piano};
    letto.m.tabella = l.insieme.tabella;
    letto.m.celle = std::move(l.insieme.celle);
    // A scenario compiled without its plan has no plan file: it is drawn without.
    if (l.piano_assente)
        std::fprintf(stderr, "binario %s: no plan file '%s'; the picture has no track plan\n",
                     comando_corrente, l.percorso_piano.c_str());
    else
        letto.m.planimetria = std::move(*l.insieme.piano);
}

// '-o -' writes the picture to standard output ('./-' names a file "-").
constexpr const char* uscita_standard = "-";

void scrivi_su_uscita_standard(const std::string& svg) {
    errno = 0;
    const size_t scritti = std::fwrite(svg.data(), 1, svg.size(), stdout);
    if (scritti != svg.size() || std::fflush(stdout) != 0)
        fallisci(exit_io, "cannot write to standard output: %s",
                 errno != 0 ? std::strerror(errno) : "write failed");
}

}  // namespace

scenario_letto leggi_scenario(const richiesta_disegno& r) {
    comando_corrente = r.comando;
    const bool sorgenti = !r.file_linea.empty();
    if (sorgenti == !r.compilati.empty())
        fallisci(exit_usage, "give either the two description files LINE TRAIN or --compiled DIR");
    if (sorgenti && r.file_treno.empty())
        fallisci(exit_usage, "give both description files: LINE TRAIN");
    scenario_letto s;
    s.da_sorgenti = sorgenti;
    if (sorgenti)
        da_sorgenti(r, s);
    else
        da_compilati(r, s);
    return s;
}

void scrivi_uscita(const char* comando, const std::string& uscita, const std::string& dati,
                   const std::vector<std::string>& letti) {
    comando_corrente = comando;
    if (uscita == uscita_standard) return scrivi_su_uscita_standard(dati);
    // The output never takes the place of a file it was made from.
    for (const std::string& letto : letti) {
        std::error_code ec;
        if (std::filesystem::equivalent(path_from_utf8(uscita), path_from_utf8(letto), ec))
            fallisci(exit_usage, "the output '%s' is the input '%s'; choose another file",
                     uscita.c_str(), letto.c_str());
    }
    const status<file_fault> scritto = replace_file(uscita, dati);
    if (!scritto.ok())
        fallisci(exit_io, "cannot write '%s': %s", scritto.fault().path.c_str(),
                 scritto.fault().reason.c_str());
}

void aggiungi_opzioni_scenario(CLI::App* cmd, richiesta_disegno& r, const char* prodotto,
                               const char* compilati_in_piu) {
    cmd->add_option("LINE", r.file_linea,
                    std::string("Line description file, compiled in memory with TRAIN (both are "
                                "only read; nothing but the ") +
                        prodotto + " is written)");
    cmd->add_option("TRAIN", r.file_treno, "Train description file");
    cmd->add_option("--compiled", r.compilati,
                    std::string("Folder of compiled files to read instead; the scenario is the one "
                                "found there (NAME_CODE.sim beside NAME_CODE.dat and "
                                "NAME_linea.dat)") +
                        compilati_in_piu);
    cmd->add_option("--linea", r.linea,
                    "Line name; by default from LINE's name (NAME_linea.txt) or from the "
                    "compiled files found");
    cmd->add_option("--treno", r.treno,
                    "Train code; by default from TRAIN's name (NAME_CODE-.txt) or from the "
                    "compiled files found");
}

int stato_finale(const scenario_letto& s) {
    if (s.m.errore_numero == 0 && s.m.diagnostiche.empty()) return exit_ok;
    stampa_diagnostiche(s.m, stderr);
    return s.m.errore_numero != 0 ? exit_faults : exit_ok;
}

}  // namespace binario
