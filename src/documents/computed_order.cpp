// The slowdown order computed from a scenario: one row per slowdown, 25 to a page,
// each page a whole form with the same header.
#include <string>

#include "documents/computed_documents.h"
#include "documents/document_layouts.h"
#include "documents/document_text.h"

namespace binario {

namespace {

using namespace ordine;

// Room for the names: the column less a blank on either side.
constexpr size_t spazio_nomi = larghezza_stazioni - 2;

// Where a slowdown lies: in the station whose platform holds its start, else
// between the stations before and after it ("prima di" the first, "oltre" the last).
std::string stazioni_di(const dati_documenti& d, int32_t inizio) {
    const stazione_documento* prima = nullptr;
    const stazione_documento* dopo = nullptr;
    for (const stazione_documento& s : d.stazioni) {
        if (inizio >= s.inizio_marciapiede && inizio <= s.fine_marciapiede)
            return accorcia_nome(s.nome, spazio_nomi);
        if (s.progressiva <= inizio) prima = &s;
        if (s.progressiva > inizio && dopo == nullptr) dopo = &s;
    }
    if (prima && dopo) return accorcia_coppia(prima->nome, dopo->nome, spazio_nomi);
    if (dopo) return "prima di " + accorcia_nome(dopo->nome, spazio_nomi - 9);
    if (prima) return "oltre " + accorcia_nome(prima->nome, spazio_nomi - 6);
    return "";
}

std::string riga_rallentamento(const dati_documenti& d, size_t i) {
    const rallentamento_documento& r = d.rallentamenti[i];
    const std::string n = std::to_string(i + 1);
    const std::string numero = n.size() < larghezza_numero ? a_destra(n, 2) + " " : n;
    return " |" + numero + "|" + a_destra(stazioni_di(d, r.inizio), larghezza_stazioni - 1) + " |" +
           a_destra(km_metri(r.inizio), larghezza_cippo - 2) + "  |" +
           a_sinistra("   " + std::to_string(r.velocita), larghezza_velocita) + "|" +
           a_sinistra("   " + std::to_string(r.fine - r.inizio), larghezza_lunghezza) + "|" +
           (r.tutto_il_treno ? std::string(prescrizione_a)
                             : std::string(larghezza_prescrizione, ' ')) +
           "|";
}

// The line name as the header writes it: capitals, "_" as "-".
std::string nome_linea(const std::string& linea) {
    std::string s = maiuscole(linea);
    for (char& c : s)
        if (c == '_') c = '-';
    return s;
}

std::string senza_spazi(const std::string& testo) {
    std::string s;
    for (char c : testo)
        if (c != ' ') s += c;
    return s;
}

}  // namespace

std::vector<std::string> ordine_calcolato(const dati_documenti& d) {
    std::vector<std::string> r;
    const size_t n = d.rallentamenti.size();
    const size_t pagine = n == 0 ? 1 : (n + righe_per_pagina - 1) / righe_per_pagina;
    for (size_t p = 0; p < pagine; ++p) {
        // A form feed starts each further page on a sheet of its own.
        if (p > 0) r.emplace_back("\f");
        r.emplace_back(modulo);
        r.emplace_back(titolo);
        r.emplace_back(regola_titolo);
        r.push_back("  Linea  " + nome_linea(d.linea));
        r.emplace_back("");
        r.push_back("  Si ordina al macchinista del treno " + senza_spazi(d.treno) +
                    "  di effettuare i seguenti rallentamenti:");
        r.emplace_back(tabella_sopra);
        r.emplace_back(tabella_titoli_1);
        r.emplace_back(tabella_titoli_2);
        r.emplace_back(tabella_titoli_3);
        r.emplace_back(riga_regola);
        r.emplace_back(riga_bianca);
        for (size_t k = 0; k < righe_per_pagina; ++k) {
            const size_t i = p * righe_per_pagina + k;
            r.push_back(i < n ? riga_rallentamento(d, i) : std::string(riga_bianca));
        }
        r.emplace_back(riga_regola);
        r.emplace_back("");
        r.emplace_back(legenda_titolo);
        r.emplace_back(legenda_a);
        r.emplace_back("");
        r.emplace_back(ultima_riga);
    }
    return r;
}

}  // namespace binario
