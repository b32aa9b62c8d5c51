// binario documents: the driver's train sheet, slowdown order and line notes of a
// scenario, computed from its description files.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/app.h"
#include "cli/commands.h"
#include "cli/plural.h"
#include "common/folder_exists.h"
#include "common/windows_1252.h"
#include "run/diagnostics_report.h"
#include "service/scenario_documents.h"
#include "service/scenario_folder.h"
#include "service/text_set.h"

namespace binario {

namespace {

// Computes the driver's documents of a scenario and delivers them either as a set of files in a
// folder or as a single text on standard output. esegui_documents settles the options and the two
// source files and calls compute_documents; rifiuto then decides whether there is anything to
// deliver, and in_cartella or su_uscita_standard delivers it. Failures travel as returned exit
// statuses, with the reason already printed. Messages go to standard error, which leaves standard
// output to the document, the paths or the JSON.
constexpr const char* prefisso = "binario documents: ";

// The initial values are the defaults that hold when an option is not given, so a change here has
// to be matched in the help texts that quote them.
struct opzioni_documents {
    std::array<std::string, 2> sorgenti;  // LINE TRAIN, or DIR and nothing
    std::string uscita;                   // -o: a folder, or "-"
    std::string solo;                     // --only
    // Unset means the option was not given, which is passed on to the compile request as such.
    std::optional<std::string> linea, treno;
    bool forza = false;
    bool json = false;
    bool attendi = true;
    std::string classificazione = "Accelerato";
    // Unset is different from 0, which --massa-bloccata accepts as a value.
    std::optional<int32_t> massa;
    std::string rango;
    int32_t soglia = 25;
};

// The line is put together first and written in one call, so its parts are not separate writes to
// standard error. No format string is involved, so a percent sign in a path prints as it is.
void nota(const std::string& testo) {
    const std::string riga = prefisso + testo + "\n";
    std::fwrite(riga.data(), 1, riga.size(), stderr);
}

std::string tra_apici(const std::string& s) {
    return "'" + s + "'";
}

// These words serve twice: they are compared with the value of --only and they are the "kind" in
// the JSON. The list that --only accepts in registra_documents must hold the same words, or a
// document could not be chosen.
const char* nome_documento(documento d) {
    switch (d) {
        case documento::scheda:
            return "sheet";
        case documento::ordine:
            return "order";
        case documento::note:
            return "notes";
    }
    // Reached only for a value outside the enumeration. Leaving out a default case lets a compiler
    // warn when a new document has no name here.
    return "";
}

// A text of an option as the documents hold it (Windows-1252).
std::optional<std::string> testo_opzione(const std::string& utf8, const char* opzione) {
    std::optional<std::string> t = utf8_to_windows_1252(utf8);
    // The message is printed here, so a caller that gets nothing back only has to return its
    // status.
    if (!t) nota(std::string(opzione) + " holds a character Windows-1252 cannot hold");
    return t;
}

// Exit status and report of a compile that gives no documents; nullopt when it gives them.
std::optional<int> rifiuto(documents_result& esito) {
    // Not const, because a stop is added to the diagnostics further down. The tests run from the
    // most basic failure to the least: request refused, file too large, file unreadable, compile
    // stopped, errors recorded. The first that holds gives the status, so a file that is too large
    // gives exit_bad_data whatever else went wrong.
    compile_result& c = esito.compile;
    // A refused request is explained by its own message, and no diagnostics are printed for it.
    if (c.failed_with(compile_fault::kind::refused)) {
        // Both sources are looked at, so two unreadable files give two messages in one run. A
        // missing file has its text made from ENOENT; other failures bring their own reason.
        for (const source_status* s : {&c.line_source, &c.train_source})
            if (s->state != sorgente::stato::letto)
                nota("cannot read " + tra_apici(s->name) + ": " +
                     (s->state == sorgente::stato::assente ? std::strerror(ENOENT) : s->reason));
        nota(c.outcome.fault().request.message);
        if (c.line_source.too_large || c.train_source.too_large) return exit_bad_data;
        // With both files present and readable, the refusal can only be about the request itself,
        // hence a usage error.
        return c.sources_readable() && c.sources_present() ? exit_usage : exit_io;
    }
    // Added before printing, so that the error that stopped the compile is listed with the others.
    if (c.stop) c.model.diagnostiche.push_back(*c.stop);
    stampa_diagnostiche(c.model, stderr);
    if (c.line_source.too_large || c.train_source.too_large) return exit_bad_data;
    if (!c.sources_readable() || !c.sources_present()) {
        for (const source_status* s : {&c.line_source, &c.train_source})
            if (s->state != sorgente::stato::letto)
                nota("cannot read " + tra_apici(s->name) + ": " +
                     (s->state == sorgente::stato::assente ? std::strerror(ENOENT) : s->reason) +
                     "; no document was written");
        return exit_io;
    }
    if (c.stop) {
        // For error 1250 this prints " Errore n. 1250", without the command's prefix; the note
        // after it carries the prefix.
        std::fprintf(stderr, " Errore n. %d\n", static_cast<int>(c.stop->numero));
        nota("stopped by error " + std::to_string(c.stop->numero) + "; no document was written");
        return exit_stopped;
    }
    // The compile ran to its end here, and having no document is what marks it as failed. Warnings
    // alone do not lead to this branch as long as documents were made.
    if (esito.documents.empty()) {
        const int64_t errori = conta_diagnostiche(c.model).errori;
        nota("the scenario has " + plurale(static_cast<int>(errori), "error") +
             "; no document was written");
        return exit_faults;
    }
    return std::nullopt;
}

// The choice in --only matches at most one kind, and esegui_documents has already refused "-"
// without it, so two documents are not run together.
int su_uscita_standard(const documents_result& esito, const opzioni_documents& o) {
    for (const document_text& d : esito.documents) {
        if (o.solo != nome_documento(d.kind)) continue;
        const size_t scritti = std::fwrite(d.content.data(), 1, d.content.size(), stdout);
        // Writing to a buffered stream can succeed while the data is still in memory; a full disk
        // or a closed pipe may show only at the flush, so both results are tested.
        if (scritti != d.content.size() || std::fflush(stdout) != 0) {
            nota(std::string("cannot write to standard output: ") + std::strerror(errno));
            return exit_io;
        }
    }
    return exit_ok;
}

// Pairs documents[i] with written[i] by position. That holds because in_cartella first reduces
// esito.documents to the documents it sent, in the same order.
void stampa_json(const documents_result& esito, const text_set_result& scritto,
                 const opzioni_documents& o) {
    // The ordered form keeps the keys in the order they are added here; the plain json type would
    // sort them.
    nlohmann::ordered_json j;
    j["folder"] = o.uscita;
    j["folder_created"] = scritto.folder_created;
    j["documents"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < esito.documents.size() && i < scritto.written.size(); ++i) {
        const document_text& d = esito.documents[i];
        size_t righe = 0;
        // Counts line ends and not lines: "a\r\nb\r\n" has them at 1 and 4 and gives 2, while
        // "a\r\nb" gives 1. The search resumes two bytes on, past the pair just found.
        for (size_t p = d.content.find("\r\n"); p != std::string::npos;
             p = d.content.find("\r\n", p + 2))
            ++righe;
        j["documents"].push_back({{"kind", nome_documento(d.kind)},
                                  {"path", scritto.written[i]},
                                  {"bytes", d.content.size()},
                                  {"lines", righe}});
    }
    j["no_stations"] = esito.no_stations;
    const totali_diagnostiche t = conta_diagnostiche(esito.compile.model);
    j["counts"] = {{"errors", t.errori}, {"warnings", t.avvisi}, {"notes", t.note}};
    std::printf("%s\n", j.dump(2).c_str());
}

// Says why the documents were not written, and gives the exit status.
int nota_insieme(const text_set_fault& f, const opzioni_documents& o) {
    using tipo = text_set_fault::kind;
    // The cases that return wrote nothing and explain themselves; write_failed alone leaves the
    // switch, for the longer message at the end.
    switch (f.what) {
        case tipo::input_replaced:
            nota("the document " + tra_apici(f.input) +
                 " would replace a description file it was computed from; choose another folder");
            return exit_usage;
        case tipo::folder_missing:
            nota("neither " + tra_apici(o.uscita) + " nor the folder that would hold it exists");
            return exit_usage;
        case tipo::folder_busy:
            nota(tra_apici(o.uscita) +
                 " is in use by another writer; nothing was written (--no-wait)");
            return exit_busy;
        case tipo::existing_files: {
            std::string elenco;
            // Lists all the files in the way at once: two of them read "'a', 'b' already exist", a
            // single one "'a' already exists".
            for (const std::string& p : f.existing)
                elenco += (elenco.empty() ? "" : ", ") + tra_apici(p);
            nota(elenco + (f.existing.size() == 1 ? " already exists" : " already exist") +
                 "; nothing was written (--force replaces them)");
            return exit_exists;
        }
        case tipo::write_failed:
            break;
    }
    using stato = errore_insieme::stato;
    // The state of the set picks the ending: incompleto means old and new files may be mixed and
    // points to the recover command, otherwise the folder is as it was before.
    nota("cannot write " + tra_apici(f.io.path) + ": " + f.io.reason +
         (f.set_state == stato::incompleto
              ? "; the documents in " + tra_apici(o.uscita) +
                    " do not form one set: run 'binario recover " + o.uscita +
                    "' to put the earlier ones back"
              : "; no document was written, and the files already there are as they were"));
    return exit_io;
}

// Takes esito by reference because it narrows the documents to those chosen, which stampa_json
// relies on.
int in_cartella(documents_result& esito, const opzioni_documents& o,
                const std::vector<std::string>& entrate) {
    text_set_request r;
    r.folder = o.uscita;
    r.replace = o.forza;
    r.wait_for_folder = o.attendi;
    // Called when the folder is taken by another writer, so that a run that waits does not look
    // hung. It refers to o, which outlives the request.
    r.on_wait = [&o] {
        nota("waiting for another writer to finish with " + tra_apici(o.uscita) +
             " (--no-wait fails at once)");
    };
    std::vector<document_text> scelti;
    // Without --only all the documents go into the set; with it just the one whose name matches.
    for (const document_text& d : esito.documents)
        if (o.solo.empty() || o.solo == nome_documento(d.kind)) scelti.push_back(d);
    for (const document_text& d : scelti) r.files.push_back({d.name, d.content});
    esito.documents = scelti;

    // The paths of the description files go along so that a document landing on one of them comes
    // back as input_replaced, which --force does not turn into permission here.
    r.inputs = entrate;
    const text_set_result s = write_text_set(r);
    if (!s.outcome.ok()) return nota_insieme(s.outcome.fault(), o);
    if (o.json)
        stampa_json(esito, s, o);
    else
        for (const std::string& p : s.written) std::printf("%s\n", p.c_str());
    return exit_ok;
}

int esegui_documents(const opzioni_documents& o) {
    // Contradictory options are refused before anything is read or compiled.
    if (o.uscita == "-" && o.solo.empty()) {
        nota("-o - prints one document: choose it with --only sheet|order|notes");
        return exit_usage;
    }
    if (o.uscita == "-" && o.json) {
        nota("--json describes the files written; it does not go with -o -");
        return exit_usage;
    }
    documents_request r;
    // An empty TRAIN means the single argument is a folder. A line file given alone comes this way
    // too and gets the message that it is no folder.
    if (o.sorgenti[1].empty()) {
        if (!folder_exists(o.sorgenti[0])) {
            nota(tra_apici(o.sorgenti[0]) +
                 " is no folder: give a folder holding one scenario, or LINE TRAIN");
            return exit_usage;
        }
        auto trovati = find_scenario_files(o.sorgenti[0]);
        // The search gives either the two files or a text saying why there is no single scenario;
        // the text must be ruled out before std::get below, which would throw.
        if (const std::string* motivo = std::get_if<std::string>(&trovati)) {
            nota(*motivo);
            return exit_usage;
        }
        const scenario_files& f = std::get<scenario_files>(trovati);
        r.compile.line_file.path = f.line_file;
        r.compile.train_file.path = f.train_file;
    } else {
        r.compile.line_file.path = o.sorgenti[0];
        r.compile.train_file.path = o.sorgenti[1];
    }
    r.compile.line_name = o.linea;
    r.compile.train_code = o.treno;
    const auto classificazione = testo_opzione(o.classificazione, "--classificazione");
    const auto rango = testo_opzione(o.rango, "--rango");
    // Both texts are converted before the test, so two bad options are both reported in one run.
    if (!classificazione || !rango) return exit_usage;
    r.options.classificazione = *classificazione;
    r.options.rango = *rango;
    r.options.massa_bloccata = o.massa;
    r.options.soglia_pendenza = o.soglia;

    documents_result esito = compute_documents(r);
    // Has to come before the documents are used: past this point there is at least one.
    if (const std::optional<int> stato = rifiuto(esito)) return *stato;
    // Only a remark: the documents are still delivered and the status stays exit_ok.
    if (esito.no_stations)
        nota("the scenario has no station: the train sheet's timetable is empty");
    // The input paths are taken from the request and not from the options, since in the folder
    // form only the request holds the files that were found.
    return o.uscita == "-"
               ? su_uscita_standard(esito, o)
               : in_cartella(esito, o, {r.compile.line_file.path, r.compile.train_file.path});
}

}  // namespace

// Binds each option to a field of the shared record and queues the run; the checks attached here
// fail during the parse, which esegui_comando turns into exit_usage, while rules about pairs of
// options are left to esegui_documents.
void registra_documents(CLI::App& app, elenco_azioni& azioni) {
    auto o = std::make_shared<opzioni_documents>();
    CLI::App* cmd = app.add_subcommand(
        "documents",
        "Compute the driver's train sheet, slowdown order and line notes of a scenario from "
        "its description files (which are only read).");
    cmd->add_option("LINE", o->sorgenti[0],
                    "Line description file; or DIR, a folder holding one line file "
                    "NAME_linea.txt and one train file NAME_CODE-.txt, in place of LINE TRAIN")
        ->required();
    cmd->add_option("TRAIN", o->sorgenti[1], "Train description file (with LINE)");
    cmd->add_option("-o,--out,--output", o->uscita,
                    "Folder to write the three documents into, made when missing (its parent "
                    "must exist); '-' prints the document chosen with --only")
        ->required();
    cmd->add_option("--only", o->solo, "Only this document: sheet, order or notes")
        ->check(CLI::IsMember({"sheet", "order", "notes"}));
    cmd->add_flag("--force", o->forza,
                  "Replace documents already in the folder (by default nothing is replaced)");
    cmd->add_flag("--json", o->json,
                  "Print one JSON object describing the files written instead of their paths");
    // The flag works backwards: attendi starts as true and giving the option clears it.
    cmd->add_flag_callback(
        "--no-wait", [o] { o->attendi = false; },
        "When another run is writing into the folder, fail at once (exit 75) instead of waiting");
    // The function runs only when the option is given, so the field otherwise stays unset.
    cmd->add_option_function<std::string>(
        "--linea", [o](const std::string& v) { o->linea = v; },
        "Line name, when the line file's name does not give it; it names the documents");
    cmd->add_option_function<std::string>(
        "--treno", [o](const std::string& v) { o->treno = v; },
        "Train code, when the train file's name does not give it; it names the documents");
    cmd->add_option("--classificazione", o->classificazione,
                    "The train's classification on the sheet and in the notes (default "
                    "Accelerato)");
    // The upper bound of 999999999 fits in an int32_t, so an accepted value cannot overflow the
    // field.
    cmd->add_option_function<int32_t>(
           "--massa-bloccata", [o](const int32_t& v) { o->massa = v; },
           "Braked mass in tonnes for the sheet's MASSA BLOCCATA box (default: the box stays "
           "empty)")
        ->check(CLI::Range(0, 999999999));
    cmd->add_option("--rango", o->rango,
                    "The letter after the top speed on the sheet, as in V=75 B (default: none)");
    // Both ends are accepted: 0 and 155 pass, 156 is refused while parsing.
    cmd->add_option("--soglia-pendenza", o->soglia,
                    "Per mille: the notes point out the signals with a steeper rise in the 100 m "
                    "before them (default 25)")
        ->check(CLI::Range(0, 155));
    cmd->footer(
        "The documents are named as the one-shot run names them: LINE_TRAIN_scheda_treno.txt,\n"
        "LINE_TRAIN_rallentamenti.txt and LINE_TRAIN_note.txt; Windows-1252 text, CR LF.\n"
        "They are written as one set, all or none, and never over a file already there\n"
        "unless --force is given. A scenario with errors writes no document.\n"
        "Example: binario documents my_line -o my_line/papers --massa-bloccata 240 --rango B\n"
        "Example: binario documents \"a/Lavena_Torre Alta_linea.txt\" \"a/Lavena_Torre Alta_A "
        "1-.txt\" -o - --only order\n"
        "Exit status: 0 written; 1 the compile recorded errors (nothing written); 2 the\n"
        "compile stopped with error 1250 or 1251 (nothing written); 64 bad command line,\n"
        "DIR holds no single scenario, or the output folder's parent does not exist; 65 a\n"
        "description file larger than 64 MB; 73 a document already exists and --force was\n"
        "not given (nothing written); 74 a file cannot be read or written; 75 the folder is\n"
        "in use and --no-wait was given.");
    // The inner lambda holds its own copy of the pointer, so the options live as long as the
    // queued action does.
    cmd->callback(
        [o, &azioni] { azioni.push_back([o]() -> int { return esegui_documents(*o); }); });
}

}  // namespace binario
