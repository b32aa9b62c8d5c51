/*
 * Finds one compiled scenario in a folder and reads its table, cell and plan files back into
 * decoded form. The folder entry point takes the lock, settles the two names, refuses a folder
 * with a journal, then passes three paths to the reader that also serves files given one by one.
 * There each file is read under its kind's size limit and decoded, and the first fault met is
 * returned in place of the set. Nothing is kept between calls; the folder's lock lives only as
 * long as the call that took it.
 */
#include "service/compiled_set.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/file_names.h"
#include "common/folder_exists.h"
#include "file_set/file_replace.h"
#include "file_set/set_journal.h"
#include "formats/compiled_limits.h"
#include "formats/plan_shape.h"
#include "platform/utf8_paths.h"
#include "service/file_access.h"

namespace binario {

namespace {

// The size test must come first: with a suffix longer than the name, the unsigned subtraction
// would wrap to a huge position and compare would throw.
bool finisce_con(const std::string& s, std::string_view coda) {
    return s.size() >= coda.size() && s.compare(s.size() - coda.size(), coda.size(), coda) == 0;
}

// The scenarios of a folder: every NAME_CODE.sim beside NAME_CODE.dat and NAME_linea.dat.
result<std::vector<scenario_trovato>, compiled_set_fault> cerca_scenari(
    const std::string& cartella, std::vector<std::string>& nomi) {
    std::error_code ec;
    std::filesystem::directory_iterator it(path_from_utf8(cartella), ec);
    if (ec)
        return compiled_set_fault{compiled_set_fault::kind::io,
                                  "cannot list '" + cartella + "': " + ec.message()};
    // An error while advancing ends up at the test after the loop whichever way the loop is left,
    // so a listing cut short becomes a fault and is not searched as if it were complete.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        nomi.push_back(path_to_utf8(it->path().filename()));
    }
    if (ec)
        return compiled_set_fault{compiled_set_fault::kind::io,
                                  "cannot list '" + cartella + "': " + ec.message()};
    // The binary search in `presente` needs this order. It also makes the scenarios come out in
    // the same order whatever order the system lists the folder in.
    std::sort(nomi.begin(), nomi.end());
    auto presente = [&](const std::string& n) {
        return std::binary_search(nomi.begin(), nomi.end(), n);
    };
    std::vector<scenario_trovato> trovati;
    for (const std::string& piano : nomi) {
        // A name that is nothing but the suffix would give an empty line name, which the callers
        // use to mean that no name was given.
        if (!finisce_con(piano, coda_piano) || piano.size() == coda_piano.size()) continue;
        const std::string linea = piano.substr(0, piano.size() - coda_piano.size());
        for (const std::string& sim : nomi) {
            const std::string testa = linea + "_";
            // The size test asks for at least one character of train code and keeps prefix and
            // suffix from overlapping. Underscores can make a name ambiguous: with plan files for
            // both A and A_B, A_B_1.sim is found as line A with train B_1 and as line A_B with
            // train 1, and both are kept.
            if (sim.size() <= testa.size() + coda_tabella.size() ||
                sim.compare(0, testa.size(), testa) != 0 || !finisce_con(sim, coda_tabella))
                continue;
            // For line A, A_12.sim has 8 characters; less 2 for the prefix and 4 for the suffix, 2
            // are left: 12.
            const std::string treno =
                sim.substr(testa.size(), sim.size() - testa.size() - coda_tabella.size());
            if (presente(nome_file_celle(linea, treno))) trovati.push_back({linea, treno});
        }
    }
    return trovati;
}

std::string elenco_nomi(const std::vector<std::string>& nomi) {
    std::string t;
    for (const std::string& n : nomi) {
        if (!finisce_con(n, coda_tabella) && !finisce_con(n, coda_celle)) continue;
        t += t.empty() ? "" : ", ";
        t += "'" + n + "'";
    }
    return t.empty() ? "no .sim or .dat file" : t;
}

}  // namespace

result<scenario_trovato, compiled_set_fault> scegli_scenario(const std::string& cartella,
                                                             const std::string& linea,
                                                             const std::string& treno) {
    // With both names given the folder is not listed, so a wrong name shows only when its files
    // are read. This is also the way to a set without its plan file, since the search starts from
    // plan files.
    if (!linea.empty() && !treno.empty()) return scenario_trovato{linea, treno};
    std::vector<std::string> nomi;
    // `nomi` is filled as well, for the message that lists what was found when no scenario
    // matches.
    const auto in_cartella = cerca_scenari(cartella, nomi);
    if (!in_cartella.ok()) return in_cartella.fault();
    std::vector<scenario_trovato> trovati;
    for (const scenario_trovato& s : in_cartella.value())
        if ((linea.empty() || s.linea == linea) && (treno.empty() || s.treno == treno))
            trovati.push_back(s);
    if (trovati.size() == 1) return trovati.front();
    if (trovati.empty())
        return compiled_set_fault{
            compiled_set_fault::kind::usage,
            "no compiled scenario" +
                std::string(linea.empty() && treno.empty() ? "" : " of that name") + " in '" +
                cartella +
                "': expected NAME_CODE.sim with NAME_CODE.dat and NAME_linea.dat beside it "
                "(without its plan file, name it with --linea and --treno); found " +
                elenco_nomi(nomi)};
    std::string elenco;
    for (const scenario_trovato& s : trovati)
        elenco += "\n  --linea '" + s.linea + "' --treno '" + s.treno + "'";
    return compiled_set_fault{compiled_set_fault::kind::usage,
                              std::to_string(trovati.size()) + " compiled scenarios in '" +
                                  cartella + "'; choose one with --linea and --treno:" + elenco};
}

result<std::optional<std::string>, compiled_set_fault> leggi_file_compilato(
    const std::string& percorso, const char* tipo, bool facoltativo) {
    auto letto = read_file(percorso, byte_massimi_compilato(tipo));
    if (letto.ok()) return std::optional<std::string>(std::move(letto).value());
    if (letto.fault().tipo == file_fault::kind::too_large)
        return compiled_set_fault{
            compiled_set_fault::kind::bad_data,
            "'" + percorso + "': larger than any " + tipo + " file the compiler writes (" +
                std::to_string(byte_massimi_compilato(tipo)) + " bytes at most)"};
    std::error_code ec;
    // Existence is asked only after the read has failed, to tell a missing file from an unreadable
    // one. When the question itself fails, `ec` is set and the read's fault is reported, so a file
    // is called missing only when the system says so.
    if (facoltativo && !std::filesystem::exists(path_from_utf8(percorso), ec) && !ec)
        return std::optional<std::string>();
    return compiled_set_fault{compiled_set_fault::kind::io,
                              "cannot read '" + percorso + "': " + letto.fault().reason};
}

namespace {

// A compiled file that must be there, read within its kind's limit and decoded.
template <class Decodifica>
auto leggi_e_decodifica(const std::string& percorso, const char* tipo, const char* nome,
                        Decodifica decodifica)
    -> result<decltype(decodifica(std::string_view{}).dati), compiled_set_fault> {
    const auto dati = leggi_file_compilato(percorso, tipo, false);
    if (!dati.ok()) return dati.fault();
    return decodificato_o_errore(decodifica(*dati.value()), percorso, nome);
}

}  // namespace

result<insieme_letto, compiled_set_fault> leggi_file_insieme(const std::string& percorso_piano,
                                                             const std::string& percorso_tabella,
                                                             const std::string& percorso_celle,
                                                             bool piano_facoltativo) {
    insieme_letto l;
    l.percorso_piano = percorso_piano;
    l.percorso_tabella = percorso_tabella;
    l.percorso_celle = percorso_celle;
    auto tabella = leggi_e_decodifica(percorso_tabella, "table", "table", decodifica_tabella);
    if (!tabella.ok()) return tabella.fault();
    l.insieme.tabella = std::move(tabella).value();
    auto celle = leggi_e_decodifica(percorso_celle, "cells", "cell", decodifica_celle);
    if (!celle.ok()) return celle.fault();
    l.insieme.celle = std::move(celle).value();
    // Returning here leaves `piano_assente` false: a plan not asked for is kept distinct from one
    // that was looked for and not found.
    if (percorso_piano.empty()) return l;
    auto dati = leggi_file_compilato(percorso_piano, "plan", piano_facoltativo);
    if (!dati.ok()) return dati.fault();
    if (!dati.value()) {
        l.piano_assente = true;
        return l;
    }
    auto esito = decodifica_piano(*dati.value());
    // The shape is checked only on a plan that decoded. Its fault goes into the same field as a
    // decoding error, so both are reported below with file and byte.
    if (esito.valido())
        if (auto forma = controlla_forma_piano(esito.dati)) esito.errore = std::move(forma);
    auto piano = decodificato_o_errore(std::move(esito), percorso_piano, "plan");
    if (!piano.ok()) return piano.fault();
    l.insieme.piano = std::move(piano).value();
    return l;
}

result<insieme_letto, compiled_set_fault> leggi_insieme_in_cartella(const std::string& cartella,
                                                                    const std::string& linea,
                                                                    const std::string& treno,
                                                                    bool con_piano) {
    if (!folder_exists(cartella))
        return compiled_set_fault{compiled_set_fault::kind::usage,
                                  "folder '" + cartella + "' does not exist"};
    // Held until the function returns, so the choice of scenario, the journal test and the three
    // reads all see the folder in one state.
    const std::unique_ptr<blocco_cartella> lettura = prendi_cartella_in_lettura(cartella);
    const auto trovato = scegli_scenario(cartella, linea, treno);
    if (!trovato.ok()) return trovato.fault();
    const scenario_trovato& s = trovato.value();
    // Tested under the lock, which keeps writers out: a journal seen here was left by a write cut
    // short, not by one still under way.
    if (giornale_presente(cartella))
        return compiled_set_fault{compiled_set_fault::kind::bad_data,
                                  "the compiled files in '" + cartella +
                                      "' do not form one set: a write into it was cut short; run "
                                      "'binario recover " +
                                      cartella + "' (or compile again) first"};
    const std::string piano = percorso_in(cartella, nome_file_piano(s.linea));
    // An empty plan path makes the reader skip the plan; the final true makes a missing plan file
    // no fault.
    auto letto = leggi_file_insieme(con_piano ? piano : std::string(),
                                    percorso_in(cartella, nome_file_tabella(s.linea, s.treno)),
                                    percorso_in(cartella, nome_file_celle(s.linea, s.treno)), true);
    if (!letto.ok()) return letto.fault();
    insieme_letto l = std::move(letto).value();
    l.nomi = s;
    // Set again because the reader was given an empty path when the plan was not wanted; the
    // caller gets the plan's path either way.
    l.percorso_piano = piano;
    return l;
}

}  // namespace binario
