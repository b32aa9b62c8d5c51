// The line notes computed from a scenario: a heading in the form of the built-in
// one and a few Italian sentences, each a checked template filled with figures and
// names. A sentence whose data the scenario lacks is left out, never filled with a
// placeholder. The templates are written here in UTF-8 and stored in Windows-1252.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/windows_1252.h"
#include "documents/computed_documents.h"
#include "documents/document_text.h"

namespace binario {

namespace {

// Turns the scenario's figures into Italian prose in two steps. The paragraph builders collect
// whole sentences, and impagina joins each paragraph's sentences and breaks them into lines, which
// note_calcolate sets under the heading. A sentence helper with nothing to report returns an empty
// string, which paragrafo_treno drops. Builders and impagina share one convention: unito_c marks a
// blank that must not be broken, and impagina alone turns it back, so text holding it has to pass
// through there. No state is kept between calls.
constexpr size_t larghezza_righe = 95;       // the notes' lines hold at most this many characters
constexpr int32_t metri_cella = 50;          // one gradient value per 50 m
// Inclusive: 10 slowdowns are still listed one by one, 11 give only their number.
constexpr size_t elenco_rallentamenti = 10;  // more slowdowns are only counted
// A blank that no line break takes: between a figure and its unit ("635 m", "km
// 10,300", "25 per mille"). It becomes a blank when the lines are made.
constexpr char unito_c = '\x1f';
// These two strings are initialised in the order they stand, so per_mille has to stay below unito,
// which it is built from.
const std::string unito(1, unito_c);
const std::string per_mille = unito + "per" + unito + "mille";

// A template's fixed text, UTF-8 in the source, Windows-1252 in the document.
std::string t(std::string_view utf8) {
    // Windows-1252 uses one byte per character, so size() on the converted text counts characters;
    // the line width in impagina relies on that.
    return utf8_to_windows_1252(utf8, '?');
}

// "A", "A e B", "A, B e C".
std::string elenco(const std::vector<std::string>& voci) {
    std::string s;
    for (size_t i = 0; i < voci.size(); ++i) {
        // The last item takes " e " and the others after the first take a comma; an empty list
        // gives an empty string, so callers check for that before building a sentence.
        if (i > 0) s += i + 1 == voci.size() ? " e " : ", ";
        s += voci[i];
    }
    return s;
}

std::string nome_linea(const std::string& linea) {
    std::string s;
    // "Lavena_Torre Alta" becomes "LAVENA - TORRE ALTA". The blanks are ordinary ones, so a line
    // may break inside the name.
    for (char c : maiuscole(linea)) s += c == '_' ? std::string(" - ") : std::string(1, c);
    return s;
}

// The height gained from `da` to `a` (metres, rounded) and the steepest gradient
// met (per mille, either way), from the gradients of the cells.
struct dislivello {
    // Signed: negative when the line falls from `da` to `a`.
    int64_t metri = 0;
    int32_t pendenza_massima = 0;
};
dislivello calcola_dislivello(const std::vector<int32_t>& pendenze, int64_t da, int64_t a) {
    dislivello d;
    int64_t millimetri = 0;
    for (size_t i = 0; i < pendenze.size(); ++i) {
        // Cell i covers the metres from i * 50 to (i + 1) * 50, clipped to the stretch: with `da`
        // at 120, cell 2 (100 to 150) counts for 30 m only.
        const int64_t inizio = std::max<int64_t>(da, static_cast<int64_t>(i) * metri_cella);
        const int64_t fine = std::min<int64_t>(a, static_cast<int64_t>(i + 1) * metri_cella);
        // Skipping cells outside the stretch also keeps their gradients out of the maximum. When
        // `a` is not beyond `da` no cell counts and both results stay 0.
        if (fine <= inizio) continue;
        // Per mille times metres gives millimetres: 10 per mille over 50 m adds 500 mm. Summing
        // these and rounding once at the end avoids a rounding error per cell.
        millimetri += static_cast<int64_t>(pendenze[i]) * (fine - inizio);
        d.pendenza_massima = std::max(d.pendenza_massima, std::abs(pendenze[i]));
    }
    // Division truncates toward zero, so the half is added with the sign of the sum: 1500 mm gives
    // 2 m, -1500 mm gives -2 m, and 499 mm gives 0.
    d.metri = (millimetri >= 0 ? millimetri + 500 : millimetri - 500) / 1000;
    return d;
}

// " alle 7.15", but " all'1.05": the article elides before "una".
std::string alle(int64_t secondi) {
    // The test includes the dot, so "1.05" elides while "11.05" and "10.05" do not.
    const std::string ora = ora_minuti(secondi);
    return (ora.rfind("1.", 0) == 0 ? t(" all'") : t(" alle ")) + ora;
}

// Rounds to the nearest minute before splitting into hours, so 3570 s gives "un'ora" and not 60
// minutes; 5400 s gives "un'ora e 30 minuti". Below 30 s it would say "0 minuti", which the caller
// avoids.
std::string durata(int64_t secondi) {
    const int64_t minuti_tutti = (secondi + 30) / 60;
    const int64_t ore = minuti_tutti / 60, minuti = minuti_tutti % 60;
    const std::string o = ore == 1 ? t("un'ora") : std::to_string(ore) + " ore";
    const std::string m = minuti == 1 ? t("un minuto") : std::to_string(minuti) + " minuti";
    if (ore == 0) return m;
    if (minuti == 0) return o;
    return o + " e " + m;
}

std::vector<std::string> paragrafo_linea(const dati_documenti& d) {
    std::vector<std::string> f;
    const auto& st = d.stazioni;
    f.push_back(t("La linea ") + nome_linea(d.linea) + t(" è lunga ") + chilometri(d.lunghezza) +
                unito + "km.");
    // True only when the train runs toward higher chainage. Otherwise the sentence about its run
    // is left out and the height is taken over the whole line, from 0 to its length, so that
    // calcola_dislivello still gets its bounds in rising order.
    const bool capolinea = st.size() >= 2 && st.back().progressiva > st.front().progressiva;
    if (capolinea)
        f.push_back(t("Il treno la percorre da ") + st.front().nome + " a " + st.back().nome +
                    ", per " + chilometri(st.back().progressiva - st.front().progressiva) + unito +
                    "km.");

    const int64_t da = capolinea ? st.front().progressiva : 0;
    const int64_t a = capolinea ? st.back().progressiva : d.lunghezza;
    const dislivello h = calcola_dislivello(d.pendenze, da, a);
    const std::string tratto = capolinea
                                   ? "Tra " + st.front().nome + " e " + st.back().nome + " la linea"
                                   : t("Dall'inizio alla fine la linea");
    const std::string pendenze =
        t(", con pendenze fino al ") + std::to_string(h.pendenza_massima) + per_mille + ".";
    // The choice rests on the rounded metres: a difference under half a metre counts as equal
    // height, and the steepest gradient then tells a line with ups and downs from a flat one.
    if (h.metri > 0)
        f.push_back(tratto + " sale di " + metri_migliaia(h.metri) + unito + "m" + pendenze);
    else if (h.metri < 0)
        f.push_back(tratto + " scende di " + metri_migliaia(-h.metri) + unito + "m" + pendenze);
    else if (h.pendenza_massima > 0)
        f.push_back((capolinea ? st.front().nome + " e " + st.back().nome
                               : t("L'inizio e la fine della linea")) +
                    t(" si trovano alla stessa quota, ma lungo il percorso si incontrano "
                      "pendenze fino al ") +
                    std::to_string(h.pendenza_massima) + per_mille + ".");
    else
        f.push_back(capolinea ? tratto + t(" è tutta in piano.") : t("La linea è tutta in piano."));

    // Tunnels of 100-300 and 500-1000 give a total of 700 and a longest of 500. With a single
    // tunnel the total is its length, so that sentence uses it directly.
    int64_t totale = 0, massima = 0;
    for (const galleria_documento& g : d.gallerie) {
        totale += std::max(0, g.fine - g.inizio);
        massima = std::max<int64_t>(massima, g.fine - g.inizio);
    }
    if (d.gallerie.empty())
        f.push_back(t("Lungo la linea non ci sono gallerie."));
    else if (d.gallerie.size() == 1)
        f.push_back(t("Lungo la linea si incontra una sola galleria, lunga ") +
                    metri_migliaia(totale) + unito + "m.");
    else
        f.push_back(t("Lungo la linea si incontrano ") + std::to_string(d.gallerie.size()) +
                    t(" gallerie, per una lunghezza complessiva di ") + metri_migliaia(totale) +
                    unito + t("m; la più lunga misura ") + metri_migliaia(massima) + unito + "m.");

    if (st.size() == 1) f.push_back(t("La linea ha una sola stazione, ") + st.front().nome + ".");
    if (st.size() > 1) {
        std::vector<std::string> nomi;
        for (const stazione_documento& s : st) nomi.push_back(s.nome);
        f.push_back(t("Le stazioni e le fermate della linea sono ") + std::to_string(st.size()) +
                    ": " + elenco(nomi) + ".");
    }
    return f;
}

std::string frase_fermate(const dati_documenti& d) {
    std::vector<std::string> fermate, transiti;
    // Only the stations between the first and the last. Writing i + 1 < size() instead of i <
    // size() - 1 avoids unsigned wrap-around when the list is empty.
    for (size_t i = 1; i + 1 < d.stazioni.size(); ++i)
        (d.stazioni[i].sosta > 0 ? fermate : transiti).push_back(d.stazioni[i].nome);
    if (fermate.empty() && transiti.empty()) return {};
    if (fermate.empty()) return t("Non ferma nelle stazioni intermedie.");
    // A single intermediate stop falls through to the general form below, which names it and needs
    // no plural.
    if (transiti.empty() && fermate.size() > 1)
        return t("Lungo il percorso ferma in tutte le ") + std::to_string(fermate.size()) +
               t(" stazioni e fermate intermedie.");
    std::string s = t("Lungo il percorso ferma a ") + elenco(fermate);
    if (!transiti.empty()) s += t("; transita senza fermarsi da ") + elenco(transiti);
    return s + ".";
}

std::string frase_senza_segnali(const dati_documenti& d) {
    constexpr int32_t genere_senza_segnali = 25;
    std::vector<std::string> fermate;
    // Where the train stops: a stop it passes through needs no warning.
    for (size_t i = 1; i < d.stazioni.size(); ++i) {
        const stazione_documento& s = d.stazioni[i];
        // The first station is skipped by the loop, since the train starts there. The last counts
        // even with a `sosta` of 0, because the run ends there.
        if (s.genere >= genere_senza_segnali && (s.sosta > 0 || i + 1 == d.stazioni.size()))
            fermate.push_back(s.nome + " (km" + unito + km_virgola(s.progressiva) + ")");
    }
    if (fermate.empty()) return {};
    const std::string consiglio =
        t(": tenete d'occhio la progressiva e preparatevi per tempo a fermarvi.");
    if (fermate.size() == 1)
        return t("La fermata di ") + fermate[0] + t(" non è protetta da segnali") + consiglio;
    return t("Le fermate di ") + elenco(fermate) + t(" non sono protette da segnali") + consiglio;
}

// The comparison is strict: with the default threshold of 25, a signal at 25 per mille is not
// mentioned and one at 26 is. The middle clause is shared, so the openings and endings around it
// must agree with it in singular and plural.
std::string frase_segnali_in_salita(const dati_documenti& d, int32_t soglia) {
    std::vector<std::string> posti;
    for (const segnale_documento& s : d.segnali)
        if (s.pendenza > soglia)
            posti.push_back("al" + unito + "km" + unito + km_virgola(s.progressiva));
    if (posti.empty()) return {};
    const std::string pendenza =
        t(" la pendenza supera il ") + std::to_string(soglia) + per_mille +
        t(", e se il segnale è disposto a via impedita un treno che vi si fermi "
          "davanti potrebbe non riuscire a ripartire. Rallentate quindi per tempo: arrivando "
          "piano, potreste ");
    if (posti.size() == 1)
        return t("Prestate la massima attenzione al segnale posto in salita ") + posti[0] +
               t(": prima di esso") + pendenza +
               t("trovarlo disposto a via libera prima di dovervi fermare.");
    return t("Prestate la massima attenzione ai segnali posti in salita ") + elenco(posti) +
           t(": prima di ciascuno di essi") + pendenza +
           t("trovare il segnale disposto a via libera prima di dovervi fermare.");
}

std::string frase_rallentamenti(const dati_documenti& d) {
    const auto& r = d.rallentamenti;
    const std::string tutto_il_treno =
        t("con tutto il treno, fino a quando l'ultimo veicolo non avrà superato il tratto "
          "rallentato.");
    // Gives, for example, "a 30 km/h per 400 m dal km 10,300" for a slowdown from 10300 to 10700.
    // Only the blanks around "per" and before "dal" may take a line break.
    auto descrivi = [](const rallentamento_documento& x) {
        return "a " + std::to_string(x.velocita) + unito + "km/h per " +
               metri_migliaia(x.fine - x.inizio) + unito + "m dal km" + unito +
               km_virgola(x.inizio);
    };
    if (r.empty()) return t("Sulla linea non sono in vigore rallentamenti.");
    if (r.size() == 1)
        return t("Sulla linea è in vigore un rallentamento ") + descrivi(r[0]) +
               (r[0].tutto_il_treno ? t(": va rispettato ") + tutto_il_treno : ".");
    std::string s = t("Sulla linea sono in vigore ") + std::to_string(r.size()) +
                    t(" rallentamenti, elencati nell'ordine di rallentamento");
    if (r.size() <= elenco_rallentamenti) {
        std::vector<std::string> voci;
        for (const rallentamento_documento& x : r) voci.push_back(descrivi(x));
        s += ": " + elenco(voci);
    }
    s += ".";
    // Counts over all the slowdowns, including those too many to be listed. If all carry the rule
    // the sentence covers them together, if some do it refers to prescription A, and if none do
    // nothing is added.
    const auto con_a = std::count_if(
        r.begin(), r.end(), [](const rallentamento_documento& x) { return x.tutto_il_treno; });
    if (con_a == static_cast<std::ptrdiff_t>(r.size()))
        s += t(" Vanno rispettati ") + tutto_il_treno;
    else if (con_a > 0)
        s += t(" Quelli con la prescrizione A vanno rispettati ") + tutto_il_treno;
    return s;
}

// Each section is a pair of names, "tra X e Y"; only the opening words change with the number of
// sections.
std::string frase_tratti_stretti(const std::vector<tratto_stretto>& tratti) {
    if (tratti.empty()) return {};
    std::vector<std::string> voci;
    for (const tratto_stretto& x : tratti) voci.push_back("tra " + x.da + " e " + x.a);
    return (tratti.size() == 1 ? t("Nel tratto ") : t("Nei tratti ")) + elenco(voci) +
           t(" l'orario lascia poco margine: evitate di perdere tempo.");
}

std::vector<std::string> paragrafo_treno(const dati_documenti& d, const opzioni_documenti& o,
                                         const std::vector<tratto_stretto>& tratti) {
    std::vector<std::string> f;
    const auto& st = d.stazioni;
    if (st.size() >= 2) {
        const std::string treno = t("Il treno ") +
                                  (o.classificazione.empty() ? "" : o.classificazione + " ") +
                                  "n." + unito + numero_treno(d.treno);
        const int32_t partenza = st.front().orario;
        // `orario` is the departure, so the stop at the last station is taken off to get the
        // arrival.
        const int32_t arrivo = st.back().orario - st.back().sosta;
        std::string s = treno + " parte da " + st.front().nome + alle(partenza) + " e arriva a " +
                        st.back().nome + alle(arrivo);
        constexpr int64_t giorno = 24 * 3600;
        // Handles a run past midnight: leaving at 85800 s and arriving at 600 s differ by -85200,
        // and adding a day gives 1200 s, 20 minutes. The remainder keeps the sign of the
        // difference, hence the addition and the second remainder.
        const int64_t viaggio = ((arrivo - partenza) % giorno + giorno) % giorno;
        // Under 30 s `durata` would round to zero minutes, so the travel time is left out.
        if (viaggio >= 30) s += ", dopo " + durata(viaggio) + " di viaggio";
        f.push_back(s + ".");
    }
    // The order in this list is the order of the sentences in the notes. They are tried even with
    // fewer than two stations, when the departure sentence above is missing.
    for (const std::string& s :
         {frase_fermate(d), frase_tratti_stretti(tratti), frase_senza_segnali(d),
          frase_segnali_in_salita(d, o.soglia_pendenza), frase_rallentamenti(d)})
        if (!s.empty()) f.push_back(s);
    return f;
}

// Sentences run on into lines of at most larghezza_righe characters, broken at a
// blank that stays at the end of the line, as in the built-in notes.
void impagina(const std::vector<std::string>& frasi, std::vector<std::string>& righe) {
    std::string testo;
    for (const std::string& f : frasi) testo += (testo.empty() ? "" : " ") + f;
    while (testo.size() > larghezza_righe) {
        // The search starts at index 94, so the line with its closing blank holds at most 95
        // characters. A blank at index 90 gives a line of 91, and the next starts right after it.
        // unito_c is not a blank here and so never matches.
        size_t taglio = testo.rfind(' ', larghezza_righe - 1);
        // With no usable blank the text is cut hard at the full width, so a very long word cannot
        // stop the loop.
        if (taglio == std::string::npos || taglio == 0) taglio = larghezza_righe - 1;
        righe.push_back(testo.substr(0, taglio + 1));
        testo.erase(0, taglio + 1);
    }
    if (!testo.empty()) righe.push_back(testo);
    // Must follow the breaking, or the joined figures and units could be split. One character
    // replaces one, so the widths hold.
    for (std::string& r : righe)
        for (char& c : r)
            if (c == unito_c) c = ' ';
}

}  // namespace

std::vector<std::string> note_calcolate(const dati_documenti& d, const opzioni_documenti& o,
                                        const std::vector<tratto_stretto>& tratti_stretti) {
    std::vector<std::string> righe;
    // With the default options train "A 1" reads "Accelerato 1"; an empty classification leaves
    // the number alone, without a leading blank.
    const std::string treno =
        (o.classificazione.empty() ? "" : o.classificazione + " ") + numero_treno(d.treno);
    righe.push_back("** Linea: " + nome_linea(d.linea) + "  ** Treno: " + treno + " **");
    righe.emplace_back("");
    impagina(paragrafo_linea(d), righe);
    righe.emplace_back("");
    impagina(paragrafo_treno(d, o, tratti_stretti), righe);
    righe.emplace_back("");
    righe.emplace_back("Buon viaggio!");
    return righe;
}

}  // namespace binario
