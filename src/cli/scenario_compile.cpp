#include "cli/scenario_compile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/app.h"
#include "cli/plural.h"
#include "common/output_folder.h"
#include "common/windows_1252.h"
#include "compiler/warning_names.h"
#include "model/format_facts.h"
#include "run/diagnostics_report.h"
#include "service/compile_service.h"
#include "service/scenario_names.h"

namespace binario {

namespace {

// Colour as compilers give it: "always", "never", or with "auto" when standard
// error is a terminal and NO_COLOR is unset or empty; never with --json.
bool usa_colore(const opzioni_compilazione& o) {
    if (o.json || o.colore == "never") return false;
    if (o.colore == "always") return true;
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && *no_color != '\0') return false;
#ifdef _WIN32
    return false;  // a console may not take the escape sequences
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

std::string tra_apici(const std::string& s) {
    return "'" + s + "'";
}

nlohmann::ordered_json diagnostica_json(const diagnostica& d) {
    nlohmann::ordered_json j;
    j["severity"] = d.nota ? "note" : d.avviso ? "warning" : "error";
    j["numero"] = d.avviso ? nlohmann::ordered_json() : nlohmann::ordered_json(d.numero);
    j["name"] = d.avviso ? nlohmann::ordered_json(d.nome) : nlohmann::ordered_json();
    const char* significato = d.avviso ? nullptr : significato_di(d.numero);
    j["meaning"] = significato ? nlohmann::ordered_json(significato) : nlohmann::ordered_json();
    j["after_stop"] = d.dopo_arresto;
    j["progressiva"] =
        d.progressiva ? nlohmann::ordered_json(*d.progressiva) : nlohmann::ordered_json();
    j["file"] = d.file.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(as_utf8(d.file));
    j["line"] = d.riga > 0 ? nlohmann::ordered_json(d.riga) : nlohmann::ordered_json();
    j["column"] =
        d.riga > 0 && d.colonna > 0 ? nlohmann::ordered_json(d.colonna) : nlohmann::ordered_json();
    j["message"] = as_utf8(d.messaggio);
    return j;
}

void scrivi_riga(std::FILE* f, const std::string& testo) {
    const std::string riga = testo + "\n";
    std::fwrite(riga.data(), 1, riga.size(), f);
}

compile_request richiesta(const opzioni_compilazione& o, const std::string& prefisso) {
    compile_request r;
    r.line_file.path = o.file_linea;
    r.train_file.path = o.file_treno;
    r.line_name = o.linea;
    r.train_code = o.treno;
    if (o.scrivi) r.output_folder = o.cartella;
    r.build_plan = o.planimetria;
    r.wait_for_folder = o.attendi;
    r.writes = o.incompleto ? write_rule::incomplete : write_rule::clean_only;
    r.warnings_count_as_errors = o.avvisi_falliscono;
    r.warnings_as_errors = o.avvisi_errori;
    r.diagnostics.massimo = o.massimo_diagnostiche;
    r.diagnostics.avvisi = o.avvisi;
    r.diagnostics.spenti = o.avvisi_spenti;
    r.on_wait = [&o, prefisso] {
        scrivi_riga(stderr, prefisso + "waiting for another writer to finish with " +
                                tra_apici(o.cartella) + " (--no-wait fails at once)");
    };
    return r;
}

// What the end of the report says about the files of a compile that wrote none.
std::string nessun_file(bool scrive) {
    return scrive ? "; no compiled file was written" : "; 'binario compile' would write no file";
}

std::string nota_scrittura(const compile_result& esito, const std::string& cartella) {
    const compile_fault& f = esito.outcome.fault();
    const io_failure& e = f.io;
    using stato = errore_insieme::stato;
    return "cannot write " + tra_apici(e.path) + ": " + e.reason +
           (f.set_state == stato::invariato
                ? "; no compiled file was written, and the files already in " +
                      tra_apici(cartella) + " are unchanged"
            : f.set_state == stato::rimesso
                ? "; no compiled file was written: the earlier compiled files in " +
                      tra_apici(cartella) + " are back as they were"
                : "; the compiled files in " + tra_apici(cartella) +
                      " do not form one set: run 'binario recover " + cartella +
                      "' to put the earlier ones back");
}

// What the files in the output folder are after a compile that wrote none.
std::string invariati(const opzioni_compilazione& o) {
    return "; no compiled file was written, and the files already in " + tra_apici(o.cartella) +
           " are unchanged";
}

// The note on a compile that recorded errors: how far it got, and what of the files.
// Empty when there is nothing to add.
std::string nota_errori(const opzioni_compilazione& o, const compile_result& esito, int errori) {
    const bool scrive = o.scrivi;
    if (!esito.cells_built)
        return "the line file was not read as far as a usable line length" + nessun_file(scrive);
    if (!scrive)
        return "the scenario is incomplete: 'binario compile' would write no file, and with "
               "--incomplete it writes the files as far as the compile gets";
    if (esito.failed_with(compile_fault::kind::write_failed)) return {};
    if (esito.failed_with(compile_fault::kind::withheld))
        return "the scenario has " + plurale(errori, "error") + invariati(o) +
               "; --incomplete writes the files as far as the compile gets";
    return "the scenario is incomplete: the compile recorded " + plurale(errori, "error") +
           "; the compiled files were written all the same (--incomplete), as far as the "
           "compile got";
}

std::string nota_arresto(const opzioni_compilazione& o, int32_t numero) {
    const std::string n = std::to_string(numero);
    if (!o.scrivi) return "'binario compile' would stop with error " + n + " and write no file";
    return "stopped by error " + n + invariati(o);
}

// The note on warnings that --werror counts as errors, in a compile without errors.
std::string nota_avvisi_errori(const opzioni_compilazione& o, const compile_result& esito,
                               int avvisi) {
    std::string testo = plurale(avvisi, "warning") +
                        (avvisi == 1 ? " counts as an error" : " count as errors") +
                        (o.avvisi_errori.empty() ? " (--werror)" : " (--warnings-as-errors)");
    if (esito.failed_with(compile_fault::kind::withheld)) return testo + invariati(o);
    if (!esito.written.empty())
        return testo +
               "; the compiled files were written all the same "
               "(--incomplete)";
    return testo;
}

// A description file that is missing is one that cannot be read: its name may be a
// slip, and nothing is written under it. Returns whether there was one.
bool stampa_sorgenti_illeggibili(const opzioni_compilazione& o, const compile_result& esito,
                                 const std::string& prefisso) {
    const std::string scritto_nulla = o.scrivi ? nessun_file(true) : std::string();
    bool trovato = false;
    for (const source_status* s : {&esito.line_source, &esito.train_source}) {
        if (s->state == sorgente::stato::letto) continue;
        const std::string motivo =
            s->state == sorgente::stato::assente ? std::strerror(ENOENT) : s->reason;
        scrivi_riga(stderr,
                    prefisso + "cannot read " + tra_apici(s->name) + ": " + motivo + scritto_nulla);
        trovato = true;
    }
    return trovato;
}

// The notes on standard error after the diagnostics: what came of the run.
void stampa_note(const opzioni_compilazione& o, const compile_result& esito, int errori, int avvisi,
                 const std::string& prefisso) {
    auto nota = [&](const std::string& testo) { scrivi_riga(stderr, prefisso + testo); };
    stampa_sorgenti_illeggibili(o, esito, prefisso);
    if (esito.failed_with(compile_fault::kind::write_failed))
        nota(nota_scrittura(esito, o.cartella));
    const bool sorgenti = esito.sources_readable() && esito.sources_present();
    if (esito.stop) {
        scrivi_riga(stderr, " Errore n. " + std::to_string(esito.stop->numero));
        nota(nota_arresto(o, esito.stop->numero));
    } else if (sorgenti && errori > 0) {
        const std::string testo = nota_errori(o, esito, errori);
        if (!testo.empty()) nota(testo);
    } else if (sorgenti && o.avvisi_falliscono && avvisi > 0) {
        nota(nota_avvisi_errori(o, esito, avvisi));
    }
}

// A value as it stands at `rientro` spaces inside the object dump(2) writes: the
// same text with every line after the first indented further. Strings hold no raw
// line end (JSON escapes it), so each '\n' is a line of the layout.
void scrivi_rientrato(std::FILE* f, const nlohmann::ordered_json& valore, size_t rientro) {
    const std::string testo = valore.dump(2);
    const std::string spazi(rientro, ' ');
    size_t da = 0;
    for (size_t a = testo.find('\n'); a != std::string::npos; a = testo.find('\n', da)) {
        std::fwrite(testo.data() + da, 1, a + 1 - da, f);
        std::fputs(spazi.c_str(), f);
        da = a + 1;
    }
    std::fwrite(testo.data() + da, 1, testo.size() - da, f);
}

void scrivi_membro(std::FILE* f, const char* chiave, const nlohmann::ordered_json& valore) {
    std::fprintf(f, "  %s: ", nlohmann::ordered_json(chiave).dump().c_str());
    scrivi_rientrato(f, valore, 2);
}

// Standard output: the JSON object, or the paths written. The object is written as
// nlohmann's dump(2) would write it whole, but member by member and one diagnostic
// at a time, so that a million diagnostics cost no more memory than the model
// already holds for them.
void stampa_uscita(const opzioni_compilazione& o, const compile_result& esito) {
    if (!o.json && o.quieto) return;
    if (!o.json) {
        for (const std::string& p : esito.written) scrivi_riga(stdout, p);
        return;
    }
    const modello& m = esito.model;
    nlohmann::ordered_json testa;
    testa["errore_numero"] = m.errore_numero;
    testa["errore_progressiva"] = m.errore_progressiva;
    testa["stopped"] =
        esito.stop ? nlohmann::ordered_json(esito.stop->numero) : nlohmann::ordered_json();
    testa["ultima_cella"] = m.ultima_cella;
    testa["lunghezza_estesa"] = m.lunghezza_estesa;
    testa["files"] = nlohmann::ordered_json::array();
    for (const std::string& p : esito.written) testa["files"].push_back(as_utf8(p));
    std::FILE* f = stdout;
    std::fputs("{\n", f);
    for (const auto& [chiave, valore] : testa.items()) {
        scrivi_membro(f, chiave.c_str(), valore);
        std::fputs(",\n", f);
    }
    std::fputs("  \"diagnostics\": [", f);
    bool prima = true;
    for (const diagnostica& d : m.diagnostiche) {
        if (d.avviso && !o.avvisi) continue;
        std::fputs(prima ? "\n    " : ",\n    ", f);
        scrivi_rientrato(f, diagnostica_json(d), 4);
        prima = false;
    }
    std::fputs(prima ? "],\n" : "\n  ],\n", f);
    const totali_diagnostiche totali = conta_diagnostiche(m, o.avvisi);
    scrivi_membro(f, "counts",
                  {{"errors", totali.errori},
                   {"warnings", totali.avvisi},
                   {"notes", totali.note},
                   {"not_shown", totali.omessi}});
    std::fputs(",\n", f);
    scrivi_membro(f, "io_error",
                  esito.failed_with(compile_fault::kind::write_failed)
                      ? nlohmann::ordered_json(as_utf8(esito.outcome.fault().io.text()))
                      : nlohmann::ordered_json());
    std::fputs("\n}\n", f);
}

int stato_uscita(const opzioni_compilazione& o, const compile_result& esito, int errori,
                 int avvisi) {
    if (esito.line_source.too_large || esito.train_source.too_large) return exit_bad_data;
    if (!esito.sources_readable() || !esito.sources_present() ||
        esito.failed_with(compile_fault::kind::write_failed))
        return exit_io;
    if (esito.stop) return exit_stopped;
    if (errori > 0 || esito.model.errore_numero != 0) return exit_faults;
    if (o.avvisi_falliscono && avvisi > 0) return exit_faults;
    return exit_ok;
}

}  // namespace

void aggiungi_opzioni_compilazione(CLI::App* cmd, opzioni_compilazione& o) {
    cmd->add_option("LINE", o.file_linea,
                    "Line description file, only read; its name NAME_linea.txt gives the line "
                    "name")
        ->required();
    cmd->add_option("TRAIN", o.file_treno,
                    "Train description file, only read; its name NAME_CODE-.txt gives the train "
                    "code")
        ->required();
    if (o.scrivi)
        cmd->add_option("-o,--out", o.cartella,
                        "Folder to write the compiled files into (default: the current "
                        "folder); made if missing, when the folder that would hold it exists");
    // check writes no file: there the names only go into the table it compiles.
    const std::string uso_nome = o.scrivi ? "it names the compiled files and goes into the table"
                                          : "it goes into the table, as compile would put it";
    cmd->add_option_function<std::string>(
        "--linea", [&o](const std::string& v) { o.linea = v; },
        "Line name, when LINE's file name does not give it; " + uso_nome);
    cmd->add_option_function<std::string>(
        "--treno", [&o](const std::string& v) { o.treno = v; },
        "Train code, when TRAIN's file name does not give it; " + uso_nome);
    if (o.scrivi)
        cmd->add_flag("--incomplete", o.incompleto,
                      "Write the compiled files even when the compile records errors, as far as "
                      "it gets, as the one-shot run does; without it a compile with errors "
                      "writes nothing and leaves the files in --out as they were");
    if (o.scrivi)
        cmd->add_flag_callback(
            "--no-plan", [&o] { o.planimetria = false; },
            "Build no track plan and write no plan file (NAME_linea.dat); an existing plan file "
            "is left as it is, and curve records are not read");
    cmd->add_flag("--json", o.json,
                  std::string("Print one JSON object on standard output") +
                      (o.scrivi ? " instead of the paths written: error state, stop, cell "
                                  "count, files written (none when nothing was written), "
                                  "diagnostics"
                                : ": error state, stop, cell count, files (always none), "
                                  "diagnostics") +
                      " (which still go to standard error as well)");
    CLI::Option* senza_avvisi = cmd->add_flag_callback(
        "--no-warnings", [&o] { o.avvisi = false; },
        "Leave warnings out of the report (and out of its counts)");
    cmd->add_flag("--werror", o.avvisi_falliscono,
                  o.scrivi ? "Warnings count as errors: exit status 1, and no file written "
                             "(unless --incomplete)"
                           : "Warnings count as errors: exit status 1")
        ->excludes(senza_avvisi);
    // "--warnings-as-errors" alone is --werror; "=NAME" (repeatable) counts only the
    // warnings of those names. A flag, so that it never takes the next argument.
    cmd->add_flag("--warnings-as-errors{*}", o.avvisi_errori,
                  "Warnings count as errors, as --werror; --warnings-as-errors=NAME (may be "
                  "repeated) counts only the warnings of that name")
        ->excludes(senza_avvisi);
    cmd->add_option("--color", o.colore,
                    "Colour the diagnostics: auto (on a terminal, unless NO_COLOR is set), "
                    "always, never; never with --json")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    cmd->add_flag("-q,--quiet", o.quieto,
                  std::string("Print the errors alone: no warnings, notes, summary line") +
                      (o.scrivi ? " or list of the files written" : ""));
    cmd->add_option("--max-diagnostics", o.massimo_diagnostiche,
                    "Report at most N errors and warnings (default 100; 0 for all); the rest "
                    "are counted, and the summary gives the totals")
        ->check(CLI::NonNegativeNumber);
    auto spegni = [&o](const std::string& nome) {
        if (!avviso_noto(nome))
            throw CLI::ValidationError("no warning is named '" + nome +
                                       "'; 'binario help warnings' lists them");
        o.avvisi_spenti.push_back(nome);
    };
    cmd->add_option_function<std::vector<std::string>>(
           "--allow",
           [spegni](const std::vector<std::string>& nomi) {
               for (const std::string& n : nomi) spegni(n);
           },
           "Turn off the warning NAME (the name shown in brackets after it); may be repeated")
        ->type_name("NAME");
    cmd->add_option_function<std::vector<std::string>>(
           "-W",
           [spegni](const std::vector<std::string>& valori) {
               for (const std::string& v : valori) {
                   if (v.rfind("no-", 0) != 0)
                       throw CLI::ValidationError("-W takes no-NAME, as in -Wno-trailing-text");
                   spegni(v.substr(3));
               }
           },
           "-Wno-NAME turns off the warning NAME, as --allow NAME does")
        ->type_name("no-NAME");
    if (o.scrivi)
        cmd->add_flag_callback(
            "--no-wait", [&o] { o.attendi = false; },
            "When another run is writing into the --out folder, fail at once (exit 75) "
            "instead of waiting for it");
}

int esegui_compilazione(const opzioni_compilazione& opzioni) {
    opzioni_compilazione o = opzioni;
    const std::string prefisso = "binario " + o.comando + ": ";
    // --warnings-as-errors gave "*" for all warnings, or names.
    if (!o.avvisi_errori.empty()) {
        o.avvisi_falliscono = true;
        const bool tutti =
            std::find(o.avvisi_errori.begin(), o.avvisi_errori.end(), "*") != o.avvisi_errori.end();
        for (const std::string& n : o.avvisi_errori) {
            if (n == "*" || avviso_noto(n)) continue;
            scrivi_riga(stderr, prefisso + "--warnings-as-errors: no warning is named " +
                                    tra_apici(n) + "; 'binario help warnings' lists them");
            return exit_usage;
        }
        if (tutti) o.avvisi_errori.clear();
    }
    if (o.scrivi) {
        // A folder that cannot be made is left to the compile, which says why.
        prepara_cartella_uscita(o.cartella);
    }
    compile_result esito = compile_scenario(richiesta(o, prefisso));
    if (esito.failed_with(compile_fault::kind::refused)) {
        // A file that is not there explains a name that cannot be told from it.
        const bool illeggibili = stampa_sorgenti_illeggibili(o, esito, prefisso);
        scrivi_riga(stderr, prefisso + esito.outcome.fault().request.message);
        if (esito.line_source.too_large || esito.train_source.too_large) return exit_bad_data;
        return illeggibili ? exit_io : exit_usage;
    }
    if (esito.failed_with(compile_fault::kind::folder_busy)) {
        scrivi_riga(stderr, prefisso + tra_apici(o.cartella) +
                                " is in use by another writer; nothing was written (--no-wait)");
        return exit_busy;
    }
    if (esito.failed_with(compile_fault::kind::folder_unusable)) {
        scrivi_riga(stderr, prefisso + "cannot prepare the output folder: " +
                                esito.outcome.fault().io.text() + "; no compiled file was written");
        return exit_io;
    }
    // The stop is reported with the faults, as the last of them.
    if (esito.stop) esito.model.diagnostiche.push_back(*esito.stop);

    // Standard error: the diagnostics, the summary, then what came of the run.
    modo_stampa modo;
    modo.avvisi = o.avvisi;
    modo.colore = usa_colore(o);
    modo.quieto = o.quieto;
    stampa_diagnostiche(esito.model, stderr, modo);
    const totali_diagnostiche totali = conta_diagnostiche(esito.model, o.avvisi);
    const int errori = static_cast<int>(std::min<int64_t>(totali.errori, INT32_MAX));
    const int avvisi = static_cast<int>(std::min<int64_t>(
        o.avvisi_errori.empty() ? totali.avvisi
                                : warnings_counting_as_errors(esito.model, o.avvisi_errori),
        INT32_MAX));
    stampa_note(o, esito, errori, avvisi, prefisso);
    // check writes nothing, but tells what compile would refuse: names too long.
    const std::optional<std::string> nome_lungo =
        o.scrivi ? std::nullopt
                 : nome_compilato_troppo_lungo(o.planimetria, esito.line_name, esito.train_code);
    if (nome_lungo) scrivi_riga(stderr, prefisso + *nome_lungo);
    stampa_uscita(o, esito);
    const int stato = stato_uscita(o, esito, errori, avvisi);
    return nome_lungo && stato == exit_ok ? exit_io : stato;
}

}  // namespace binario
