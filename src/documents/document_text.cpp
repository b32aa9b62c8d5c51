/*
 * Turns numbers and names into the fixed-width text of the documents, one byte a character, and
 * keeps no state between calls. The kilometre routines build on one another: chilometri trims what
 * km_virgola gives, which is the text of km_metri with a comma for the plus, so a change in
 * km_metri reaches both. The two name shorteners first cut whole words through accorcia_una_parola
 * and fall back on taglia, which cuts anywhere, when that is not enough.
 */
#include "documents/document_text.h"

#include <cstdio>
#include <vector>

namespace binario {

namespace {

// Cutting a five-letter word to four letters and a dot would gain nothing. From six letters up
// each cut saves at least one byte, so the loops that call for cuts come to an end.
constexpr size_t lettere_intere = 5;  // a word of at most this many letters stays whole
constexpr size_t lettere_tenute = 4;  // a longer word keeps this many, then a dot
constexpr std::string_view unione = " - ";

// Cuts the last word of `nome` that can still be cut; false when none can.
bool accorcia_una_parola(std::string& nome) {
    size_t fine = nome.size();
    while (fine > 0) {
        while (fine > 0 && nome[fine - 1] == ' ') --fine;
        size_t inizio = fine;
        while (inizio > 0 && nome[inizio - 1] != ' ') --inizio;
        const size_t lunga = fine - inizio;
        if (lunga > lettere_intere && nome[fine - 1] != '.') {
            nome.replace(inizio + lettere_tenute, lunga - lettere_tenute, ".");
            return true;
        }
        fine = inizio;
    }
    return false;
}

std::string taglia(std::string_view nome, size_t massimo) {
    if (nome.size() <= massimo) return std::string(nome);
    // Keeps massimo - 1 below from wrapping round to a huge unsigned value.
    if (massimo == 0) return {};
    // "LAVENA MARINA" with massimo 8 becomes "LAVENA " and then "LAVENA.", one under the limit,
    // because blanks before the dot are dropped.
    std::string s(nome.substr(0, massimo - 1));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s + ".";
}

}  // namespace

std::string a_sinistra(std::string_view testo, size_t larghezza) {
    std::string s(testo);
    if (s.size() < larghezza) s.append(larghezza - s.size(), ' ');
    return s;
}

std::string a_destra(std::string_view testo, size_t larghezza) {
    if (testo.size() >= larghezza) return std::string(testo);
    return std::string(larghezza - testo.size(), ' ') + std::string(testo);
}

std::string centrato(std::string_view testo, size_t larghezza) {
    if (testo.size() >= larghezza) return std::string(testo);
    const size_t prima = (larghezza - testo.size()) / 2;
    return a_sinistra(std::string(prima, ' ') + std::string(testo), larghezza);
}

std::string km_metri(int64_t progressiva) {
    // The sign is kept apart because the division loses it below one kilometre: -500 gives
    // "-0+500".
    const int64_t m = progressiva < 0 ? -progressiva : progressiva;
    char testo[32];
    std::snprintf(testo, sizeof testo, "%s%lld+%03lld", progressiva < 0 ? "-" : "",
                  static_cast<long long>(m / 1000), static_cast<long long>(m % 1000));
    return testo;
}

std::string km_virgola(int64_t progressiva) {
    std::string s = km_metri(progressiva);
    s[s.find('+')] = ',';
    return s;
}

std::string chilometri(int64_t metri) {
    std::string s = km_virgola(metri);
    while (s.back() == '0') s.pop_back();
    // The comma stopped the loop above, so zeros of the whole part stay: 10000 goes from "10,000"
    // to "10," and then "10".
    if (s.back() == ',') s.pop_back();
    return s;
}

std::string metri_migliaia(int64_t metri) {
    const bool negativo = metri < 0;
    std::string cifre = std::to_string(negativo ? -metri : metri);
    // Works from the right, so the places still to be filled do not shift: 1234567 becomes
    // 1234.567, then 1.234.567.
    for (size_t i = cifre.size(); i > 3; i -= 3) cifre.insert(i - 3, ".");
    return (negativo ? "-" : "") + cifre;
}

std::string ora_minuti(int64_t secondi) {
    constexpr int64_t giorno = 24 * 3600;
    // The remainder of a negative time is not positive, so a day is added and the modulo repeated:
    // -60 becomes 86340, shown as 23.59.
    const int64_t s = ((secondi % giorno) + giorno) % giorno;
    char testo[32];
    if (s % 60 == 0)
        std::snprintf(testo, sizeof testo, "%lld.%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60));
    else
        std::snprintf(testo, sizeof testo, "%lld.%02lld.%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return testo;
}

std::string maiuscole(std::string_view testo) {
    std::string s(testo);
    for (char& c : s) {
        // Where char is signed an accented letter is negative and would miss the range tests
        // below.
        const auto b = static_cast<unsigned char>(c);
        // Windows-1252: a-z, and the small letters E0 to FE but for the sign F7.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
            c = static_cast<char>(b - 0x20);
    }
    return s;
}

std::string accorcia_nome(std::string_view nome, size_t massimo) {
    std::string s(nome);
    // "DOMAGNANO MONTELUPO" in 12 goes from 19 characters to 15 as "DOMAGNANO MONT.", then to 11
    // as "DOMA. MONT.", and stops there.
    while (s.size() > massimo && accorcia_una_parola(s)) {
    }
    return taglia(s, massimo);
}

std::string accorcia_coppia(std::string_view primo, std::string_view secondo, size_t massimo) {
    std::string a(primo), b(secondo);
    auto misura = [&] { return a.size() + unione.size() + b.size(); };
    while (misura() > massimo) {
        std::string& piu_lungo = a.size() > b.size() ? a : b;
        std::string& altro = a.size() > b.size() ? b : a;
        // Without the break, two names with no word left to cut would keep the loop running
        // forever.
        if (!accorcia_una_parola(piu_lungo) && !accorcia_una_parola(altro)) break;
    }
    if (misura() > massimo) {
        const size_t meta = massimo > unione.size() ? (massimo - unione.size()) / 2 : 0;
        // The shorter name keeps what it needs; the longer takes the rest of the room.
        const size_t spazio = massimo > unione.size() ? massimo - unione.size() : 0;
        if (a.size() <= meta)
            b = taglia(b, spazio - a.size());
        else if (b.size() <= meta)
            a = taglia(a, spazio - b.size());
        else {
            a = taglia(a, meta);
            // The odd place goes to the second name: massimo 20 leaves 17 for the names, split 8
            // and 9.
            b = taglia(b, spazio - meta);
        }
    }
    return a + std::string(unione) + b;
}

}  // namespace binario
