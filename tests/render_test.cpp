/*
 * Checks the SVG picture of a railway line by compiling small scenarios in memory, drawing them
 * and reading the result back through a strict little XML parser. The tests then query elements by
 * id and class and compare their attributes and titles with the model or with the source records.
 * Most share one compiled built-in scenario, so a test that changes the model has to compile its
 * own. Geometry helpers such as gradients, tunnel runs, polyline simplification and label boxes
 * are checked on hand-made data too. The last group runs the `binario` command on files in a
 * temporary folder and checks exit status, messages and written bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file_writer.h"
#include "compiler/compile_driver.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "platform/utf8_paths.h"
#include "render/diagnostic_marks.h"
#include "render/label_placement.h"
#include "render/polyline.h"
#include "render/render_svg.h"
#include "test_support.h"

namespace binario {
namespace {

// --- A minimal XML reader: enough to check the picture and to query it ------------

struct elemento {
    std::string nome;
    std::map<std::string, std::string> attributi;
    std::string testo;  // character data directly inside, entities left as written
    // Index of the enclosing element in documento_xml::elementi, -1 for the root. An index stays
    // valid while the vector grows, which a pointer would not.
    int genitore = -1;
};

// Elements stand in the order of their start tags, so a parent comes before its children and the
// walk up through genitore ends at the root.
struct documento_xml {
    std::vector<elemento> elementi;
    // On an error the elements read up to that point remain in the list, so tests check this
    // before they query the document.
    std::string errore;  // empty when well-formed

    // Elements with this attribute value, anywhere below `antenato` (-1: anywhere).
    std::vector<const elemento*> con(const std::string& attributo, const std::string& valore,
                                     int antenato = -1) const {
        // The pointers lead into elementi and hold as long as the document lives and is not
        // changed.
        std::vector<const elemento*> trovati;
        for (size_t i = 0; i < elementi.size(); ++i) {
            auto a = elementi[i].attributi.find(attributo);
            if (a == elementi[i].attributi.end() || a->second != valore) continue;
            // With -1 the ancestor test is skipped. That is also what indice_id returns for an id
            // it does not find, so such a search covers the whole document.
            if (antenato >= 0 && !discende(static_cast<int>(i), antenato)) continue;
            trovati.push_back(&elementi[i]);
        }
        return trovati;
    }
    int indice_id(const std::string& id) const {
        for (size_t i = 0; i < elementi.size(); ++i) {
            auto a = elementi[i].attributi.find("id");
            if (a != elementi[i].attributi.end() && a->second == id) return static_cast<int>(i);
        }
        return -1;
    }
    // Climbs from the parent of i, so an element does not count as its own descendant. The index i
    // must be valid.
    bool discende(int i, int antenato) const {
        for (int p = elementi[static_cast<size_t>(i)].genitore; p >= 0;
             p = elementi[static_cast<size_t>(p)].genitore)
            if (p == antenato) return true;
        return false;
    }
};

// The cast matters because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool nome_xml(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' ||
           c == '.';
}

// Character data or an attribute value: no raw '<', every '&' starts a known
// entity; in text, '>' must be escaped as well.
std::string controlla_caratteri(std::string_view s, bool testo) {
    // Returns the first problem found, or an empty string. In "a &lt; b" the name between '&' and
    // ';' is "lt", which is known, and the scan then runs on over its letters as ordinary
    // characters.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') return "raw '<'";
        if (testo && s[i] == '>') return "raw '>' in text";
        if (s[i] != '&') continue;
        const size_t fine = s.find(';', i);
        if (fine == std::string_view::npos) return "unterminated entity";
        const std::string_view e = s.substr(i + 1, fine - i - 1);
        // Numeric references pass on their '#' and at least one more character; their digits are
        // not checked.
        const bool nota = e == "amp" || e == "lt" || e == "gt" || e == "quot" || e == "apos" ||
                          (e.size() > 1 && e[0] == '#');
        if (!nota) return "unknown entity &" + std::string(e) + ";";
    }
    return "";
}

// One pass with the cursor i and a stack of open elements. Text goes to the element on top, a
// start tag adds an element, and an end tag must name the one on top.
documento_xml leggi_xml(std::string_view x) {
    documento_xml d;
    size_t i = 0;
    // The position given is where the cursor stands: for bad text the start of that run, for a bad
    // attribute value its opening quote.
    auto fallisci = [&](const std::string& perche) {
        d.errore = perche + " at byte " + std::to_string(i);
        return d;
    };
    auto spazi = [&] {
        while (i < x.size() && std::isspace(static_cast<unsigned char>(x[i]))) ++i;
    };
    // A declaration is accepted at the very first byte and nowhere else. Later "<?", as well as
    // DOCTYPE and CDATA, ends in "empty tag name", because '?' and '!' are not name characters.
    if (x.substr(0, 5) == "<?xml") {
        i = x.find("?>");
        if (i == std::string_view::npos) return fallisci("unterminated declaration");
        i += 2;
    }
    // Indices of the elements still open, innermost last.
    std::vector<int> pila;
    int radici = 0;
    while (i < x.size()) {
        if (x[i] != '<') {
            // Without a further '<' find gives npos, and min turns that into the end of the input.
            const size_t fine = std::min(x.find('<', i), x.size());
            const std::string_view t = x.substr(i, fine - i);
            if (pila.empty()) {
                // Outside the root white space is fine, such as the newline after the last tag;
                // anything else is an error.
                if (t.find_first_not_of(" \t\r\n") != std::string_view::npos)
                    return fallisci("text outside the root");
            } else {
                if (auto e = controlla_caratteri(t, true); !e.empty()) return fallisci(e);
                // Text is appended because children and comments split it: "a<b/>c" leaves "ac" in
                // the outer element.
                d.elementi[static_cast<size_t>(pila.back())].testo += t;
            }
            i = fine;
            continue;
        }
        // This has to come before the start tag branch, which would find no name after "<!".
        if (x.substr(i, 4) == "<!--") {
            const size_t fine = x.find("-->", i);
            if (fine == std::string_view::npos) return fallisci("unterminated comment");
            i = fine + 3;
            continue;
        }
        if (x.substr(i, 2) == "</") {
            i += 2;
            const size_t inizio = i;
            while (i < x.size() && nome_xml(x[i])) ++i;
            const std::string nome(x.substr(inizio, i - inizio));
            spazi();
            if (i >= x.size() || x[i] != '>') return fallisci("bad end tag");
            ++i;
            // Comparing with the top of the stack catches both a stray end tag and crossed
            // elements such as <a><b></a></b>.
            if (pila.empty() || d.elementi[static_cast<size_t>(pila.back())].nome != nome)
                return fallisci("end tag </" + nome + "> does not match");
            pila.pop_back();
            continue;
        }
        ++i;
        elemento e;
        const size_t inizio = i;
        while (i < x.size() && nome_xml(x[i])) ++i;
        e.nome = std::string(x.substr(inizio, i - inizio));
        if (e.nome.empty()) return fallisci("empty tag name");
        // The parent is read from the stack before this element goes onto it.
        e.genitore = pila.empty() ? -1 : pila.back();
        bool vuoto = false;
        // Reads attributes until '>' or "/>". White space is skipped on each round, so line breaks
        // between attributes do no harm.
        for (;;) {
            spazi();
            if (i >= x.size()) return fallisci("unterminated tag");
            if (x[i] == '>') {
                ++i;
                break;
            }
            if (x.substr(i, 2) == "/>") {
                i += 2;
                vuoto = true;
                break;
            }
            const size_t a = i;
            while (i < x.size() && nome_xml(x[i])) ++i;
            const std::string nome(x.substr(a, i - a));
            if (nome.empty() || i >= x.size() || x[i] != '=') return fallisci("bad attribute");
            ++i;
            if (i >= x.size() || x[i] != '"') return fallisci("unquoted attribute " + nome);
            // The value ends at the next double quote, so a quote inside a value must be written
            // as &quot;. Single-quoted values were refused just above.
            const size_t fine = x.find('"', i + 1);
            if (fine == std::string_view::npos) return fallisci("unterminated attribute");
            const std::string_view valore = x.substr(i + 1, fine - i - 1);
            if (auto err = controlla_caratteri(valore, false); !err.empty()) return fallisci(err);
            // emplace leaves an existing key alone and returns false, which is how a repeated
            // attribute shows.
            if (!e.attributi.emplace(nome, std::string(valore)).second)
                return fallisci("repeated attribute " + nome);
            i = fine + 1;
        }
        // radici goes up only when no element is open, so it counts top-level elements and not
        // nested ones.
        if (pila.empty() && ++radici > 1) return fallisci("second root element");
        d.elementi.push_back(std::move(e));
        // A self-closed element is recorded but not opened, since no end tag will come to close
        // it.
        if (!vuoto) pila.push_back(static_cast<int>(d.elementi.size()) - 1);
    }
    if (!pila.empty()) return fallisci("unclosed element");
    if (radici != 1) return fallisci("no root element");
    return d;
}

// Reading stops at the first thing that is not a number: "-90 12 30)" gives three values and the
// bracket ends it. Callers therefore blank out letters first or check the count.
std::vector<double> numeri(const std::string& testo) {
    std::vector<double> out;
    std::istringstream in(testo);
    for (double v; in >> v;) out.push_back(v);
    return out;
}

// --- Scenarios compiled in memory -----------------------------------------------------

sorgente in_memoria(const std::string& nome, const std::string& testo) {
    // Stands in for a file read from disk: the state says it was read, and the name is just a
    // label.
    sorgente s;
    s.stato_file = sorgente::stato::letto;
    s.nome = nome;
    s.testo = testo;
    return s;
}

// Builds a line file with CRLF line ends. The extra sections go before [fine], and each must bring
// its own header and line ends.
std::string linea_di(int64_t lunghezza, const std::string& sezioni = "") {
    return "[generale]\r\nlunghezza percorso, " + std::to_string(lunghezza) + "\r\n" + sezioni +
           "[fine]\r\n";
}

// A train file without stations, speeds or adhesion, for tests that look at the line alone.
const std::string treno_minimo = "[generale]\r\nnumero vetture, 1\r\n[fine]\r\n";

opzioni_disegno con_quota(double quota) {
    opzioni_disegno o;
    o.quota_iniziale = quota;
    return o;
}

// Keeps the model beside the outcome and the picture, so that a test can compare what was drawn
// with what it was drawn from.
struct compilato {
    modello m;
    esito_compilazione esito;
    std::string svg;
};

// Compiles two texts without touching the disk and draws the result. With j = 0 the line is
// compiled without a plan, as the planless case further down relies on; quota is the height at
// chainage 0.
std::unique_ptr<compilato> compila(const std::string& testo_linea, const std::string& testo_treno,
                                   int32_t j = 1, double quota = 0.0) {
    auto c = std::make_unique<compilato>();
    // The same names as in the files the RenderCommand tests use, whose output is compared byte
    // for byte with this picture.
    c->m.linea = "Lavena_Torre Alta";
    c->m.treno = "A 1";
    c->esito = compila_modello(c->m, j, in_memoria("linea", testo_linea),
                               in_memoria("treno", testo_treno));
    // Without cells svg stays empty, and leggi_xml then reports "no root element", so a failed
    // compilation shows up in the tests.
    if (c->esito.celle_create)
        c->svg = disegna_svg({c->m.celle, c->m.tabella, c->m.planimetria}, con_quota(quota));
    return c;
}

// Compiled once on first use and shared from then on, hence the const reference.
const compilato& incorporato() {
    static const auto c = compila(componi_righe(righe_linea()), componi_righe(righe_treno()));
    return *c;
}

// The gradient records of a line file: (chainage, per mille).
std::vector<std::pair<int64_t, int64_t>> pendenze(const std::string& testo_linea) {
    std::vector<std::pair<int64_t, int64_t>> out;
    std::istringstream in(testo_linea);
    for (std::string r; std::getline(in, r);) {
        // The comma in the prefix keeps out the section header and any longer keyword. "pendenza,
        // 2500, 80" becomes (2500, 80), and the carriage return left by getline is not reached.
        if (r.rfind("pendenza,", 0) != 0) continue;
        std::replace(r.begin(), r.end(), ',', ' ');
        std::istringstream campi(r.substr(9));
        int64_t p = 0, g = 0;
        campi >> p >> g;
        out.push_back({p, g});
    }
    return out;
}

// --- The picture of the built-in scenario ------------------------------------------------

TEST(RenderSvg, BuiltinPictureIsWellFormedAndSelfContained) {
    const compilato& c = incorporato();
    ASSERT_TRUE(c.esito.da_scrivere());
    EXPECT_EQ(c.m.errore_numero, 0);
    const documento_xml d = leggi_xml(c.svg);
    ASSERT_EQ(d.errore, "");
    EXPECT_EQ(d.elementi.front().nome, "svg");
    // Markers of things fetched from elsewhere or run by a viewer. "href" also covers the xlink
    // form.
    for (const char* esterno : {"<script", "href", "url(", "@import", "<image", "foreignObject"})
        EXPECT_EQ(c.svg.find(esterno), std::string::npos) << esterno;
    EXPECT_GE(d.indice_id("plan"), 0);
    EXPECT_GE(d.indice_id("profile"), 0);
}

TEST(RenderSvg, EveryStationIsLabelledOnceInEachPanel) {
    const compilato& c = incorporato();
    std::vector<std::string> attese;
    // Station names are taken from row 1 on, up to the first row with an empty text.
    for (int r = 1; r < 80 && !c.m.tabella[static_cast<size_t>(r)].testo.empty(); ++r)
        attese.push_back(c.m.tabella[static_cast<size_t>(r)].testo);
    ASSERT_EQ(attese.size(), 9u);  // the built-in train stops at nine stations
    std::sort(attese.begin(), attese.end());

    const documento_xml d = leggi_xml(c.svg);
    ASSERT_EQ(d.errore, "");
    for (const char* pannello : {"plan", "profile"}) {
        std::vector<std::string> etichette;
        // Both lists are sorted because the drawing order does not matter here. As they are lists
        // and not sets, a name drawn twice still makes them differ.
        for (const elemento* e : d.con("class", "station_label", d.indice_id(pannello)))
            etichette.push_back(e->testo);
        std::sort(etichette.begin(), etichette.end());
        EXPECT_EQ(etichette, attese) << pannello;
    }
}

TEST(RenderSvg, TunnelShapesAreTheTunnelsRecorded) {
    const compilato& c = incorporato();
    ASSERT_EQ(c.m.numero_gallerie, 17);
    const documento_xml d = leggi_xml(c.svg);
    ASSERT_EQ(d.errore, "");
    const auto nel_piano = d.con("class", "tunnel", d.indice_id("plan"));
    const auto nel_profilo = d.con("class", "tunnel", d.indice_id("profile"));
    ASSERT_EQ(nel_piano.size(), 17u);
    EXPECT_EQ(nel_profilo.size(), 17u);
    // All built-in tunnels start and end on multiples of 50 m, so each shape covers
    // exactly the recorded stretch.
    for (size_t k = 0; k < nel_piano.size(); ++k) {
        // The model's tunnel arrays are filled from index 1, while the shapes count from 0. The
        // match relies on the shapes being drawn in the order of the records.
        EXPECT_EQ(nel_piano[k]->attributi.at("data-from"),
                  std::to_string(c.m.inizio_gallerie[k + 1]));
        EXPECT_EQ(nel_piano[k]->attributi.at("data-to"), std::to_string(c.m.fine_gallerie[k + 1]));
    }
}

TEST(RenderSvg, TunnelsAreRunsOfTheSameGalleriaValue) {
    struct caso {
        std::vector<uint8_t> gallerie;
        std::vector<std::array<int, 3>> attese;  // first cell, last cell, type
    };
    // The fourth case has a change from 1 to 3 with no gap, which must split the run, and a tunnel
    // in the last cell, which must be closed by the end of the list. The fifth has equal values
    // parted by a 0, which stay two tunnels.
    const std::vector<caso> casi = {
        {{}, {}},
        {{0, 0, 0}, {}},
        {{1}, {{0, 0, 1}}},
        {{0, 1, 1, 3, 3, 0, 1, 0, 0, 2}, {{1, 2, 1}, {3, 4, 3}, {6, 6, 1}, {9, 9, 2}}},
        {{2, 2, 0, 2, 2}, {{0, 1, 2}, {3, 4, 2}}},
    };
    for (const caso& k : casi) {
        std::vector<cella> celle(k.gallerie.size());
        for (size_t i = 0; i < celle.size(); ++i) celle[i].galleria = k.gallerie[i];
        std::vector<std::array<int, 3>> trovate;
        for (const tratto_galleria& t : gallerie_da_celle(celle))
            trovate.push_back({t.prima_cella, t.ultima_cella, t.tipo});
        EXPECT_EQ(trovate, k.attese) << ::testing::PrintToString(k.gallerie);
    }
}

TEST(RenderSvg, PlanExtentIsThatOfThePlanPointsAlongTheLine) {
    const compilato& c = incorporato();
    const planimetria_metrica& p = c.m.planimetria;
    const int32_t lunghezza = c.m.tabella[84].valore2;
    // The limits start inside out, at plus and minus infinity, so the first point sets all four.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    // The plan has a row for each metre, both ends included, so a line of n metres needs n + 1
    // filled rows.
    for (int32_t m = 0; m <= lunghezza; ++m) {
        ASSERT_NE(p.tipo(m, 0), tipo_valore::vuoto) << m;
        x0 = std::min(x0, p.valore(m, 0));
        x1 = std::max(x1, p.valore(m, 0));
        y0 = std::min(y0, p.valore(m, 1));
        y1 = std::max(y1, p.valore(m, 1));
    }
    const documento_xml d = leggi_xml(c.svg);
    ASSERT_EQ(d.errore, "");
    const elemento& piano = d.elementi[static_cast<size_t>(d.indice_id("plan"))];
    // The doubles are compared exactly, so the picture has to write the extent with enough digits
    // to read back as the same values.
    EXPECT_EQ(numeri(piano.attributi.at("data-extent")), (std::vector<double>{x0, x1, y0, y1}));

    // And the drawn track stays on the page.
    const elemento& svg = d.elementi.front();
    const double w = std::stod(svg.attributi.at("width")),
                 h = std::stod(svg.attributi.at("height"));
    const auto binari = d.con("class", "track", d.indice_id("plan"));
    ASSERT_EQ(binari.size(), 1u);
    // Blanking the command letters leaves a plain list of x and y in turn. This holds for absolute
    // coordinates parted by spaces, with commands that take points; a comma would end the reading
    // early.
    std::string percorso = binari[0]->attributi.at("d");
    std::replace_if(
        percorso.begin(), percorso.end(), [](char ch) { return std::isalpha(ch); }, ' ');
    const std::vector<double> coordinate = numeri(percorso);
    // Two points at least, or the loop below would have too little to check.
    ASSERT_GE(coordinate.size(), 4u);
    for (size_t i = 0; i + 1 < coordinate.size(); i += 2) {
        EXPECT_TRUE(coordinate[i] >= 0 && coordinate[i] <= w) << coordinate[i];
        EXPECT_TRUE(coordinate[i + 1] >= 0 && coordinate[i + 1] <= h) << coordinate[i + 1];
    }
}

// Sum of gradient x length of its stretch, up to the line's length, in millimetres.
int64_t dislivello_mm(const std::string& testo_linea, int64_t lunghezza) {
    // Per mille times metres gives millimetres directly, so the sum stays in whole numbers: 10 per
    // mille over 50 m is 500 mm.
    const auto p = pendenze(testo_linea);
    int64_t mm = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        // A gradient holds until the next record or the end of the line. With records at 0 and
        // 9000 on a 1000 m line, both of 5 per mille, the first gives 5 x 1000 = 5000 mm and the
        // second, starting past the end, is held at 0.
        const int64_t fine = std::min(k + 1 < p.size() ? p[k + 1].first : lunghezza, lunghezza);
        mm += p[k].second * std::max<int64_t>(0, fine - p[k].first);
    }
    return mm;
}

TEST(RenderSvg, HeightAtTheEndIsTheSumOfTheGradientsOverTheLine) {
    const std::string linea = componi_righe(righe_linea());
    // 34100 m is the length of the built-in line, which the check on data-end-chainage below
    // confirms.
    const int64_t attesi_mm = dislivello_mm(linea, 34100);
    // The second start height shows that it shifts the profile and leaves the climb itself
    // unchanged.
    for (const double quota : {0.0, 3.87}) {
        const auto c = compila(linea, componi_righe(righe_treno()), 1, quota);
        const documento_xml d = leggi_xml(c->svg);
        ASSERT_EQ(d.errore, "");
        const elemento& profilo = d.elementi[static_cast<size_t>(d.indice_id("profile"))];
        EXPECT_EQ(profilo.attributi.at("data-end-chainage"), "34100");
        const double fine = std::stod(profilo.attributi.at("data-end-height"));
        // Rounding to whole millimetres removes the small residue that the subtraction of two
        // doubles leaves.
        EXPECT_EQ(std::llround((fine - quota) * 1000.0), attesi_mm) << quota;
    }
}

TEST(RenderSvg, ProfileIntegratesCellsUpToTheLength) {
    // Gradients +10, -4, +2 per mille in cells 0, 1, 2.
    std::vector<cella> celle(3);
    // Cells hold the gradient with 100 added, so 110 stands for +10 and 96 for -4 per mille.
    celle[0].pendenza = 110;
    celle[1].pendenza = 96;
    celle[2].pendenza = 102;
    struct caso {
        int64_t lunghezza;
        std::vector<std::pair<int64_t, double>> attesi;
    };
    // Each cell is 50 m long. From 5.0 m, +10 per mille gives 5.5 at 50 m; half a cell at -4 takes
    // off 0.1, giving 5.4 at 75 m; the full cell gives 5.3 at 100 m and +2 brings it to 5.4 at 150
    // m. Length 0 still yields the starting point.
    const std::vector<caso> casi = {
        {0, {{0, 5.0}}},
        {50, {{0, 5.0}, {50, 5.5}}},
        {75, {{0, 5.0}, {50, 5.5}, {75, 5.4}}},  // ends inside cell 1
        {150, {{0, 5.0}, {50, 5.5}, {100, 5.3}, {150, 5.4}}},
        {1000, {{0, 5.0}, {50, 5.5}, {100, 5.3}, {150, 5.4}}},  // the cells end first
    };
    for (const caso& k : casi) {
        std::vector<std::pair<int64_t, double>> trovati;
        for (const punto_profilo& p : profilo_altimetrico(celle, k.lunghezza, 5.0))
            trovati.push_back({p.progressiva, p.quota});
        ASSERT_EQ(trovati.size(), k.attesi.size()) << k.lunghezza;
        for (size_t i = 0; i < trovati.size(); ++i) {
            EXPECT_EQ(trovati[i].first, k.attesi[i].first) << k.lunghezza;
            EXPECT_NEAR(trovati[i].second, k.attesi[i].second, 1e-9) << k.lunghezza;
        }
    }
}

TEST(RenderSvg, SameModelGivesTheSameBytes) {
    // Two separate models rather than one drawn twice, so that bytes depending on memory addresses
    // or leftover state would show.
    const auto a = compila(componi_righe(righe_linea()), componi_righe(righe_treno()));
    const auto b = compila(componi_righe(righe_linea()), componi_righe(righe_treno()));
    EXPECT_EQ(a->svg, b->svg);
    // Two empty pictures would be equal as well, so this makes sure that something was drawn.
    EXPECT_FALSE(a->svg.empty());
}

// --- What the author wrote -------------------------------------------------------------

// The titles of the marks of one class, in document order.
std::vector<std::string> titoli(const documento_xml& d, const std::string& classe) {
    // A title belongs to the element around it, so the class is looked up on the parent. The whole
    // class attribute is compared: "curve" does not find "curve curve_left".
    std::vector<std::string> out;
    for (size_t i = 0; i < d.elementi.size(); ++i) {
        if (d.elementi[i].nome != "title") continue;
        const int g = d.elementi[i].genitore;
        if (g >= 0 && d.elementi[static_cast<size_t>(g)].attributi.count("class") != 0 &&
            d.elementi[static_cast<size_t>(g)].attributi.at("class") == classe)
            out.push_back(d.elementi[i].testo);
    }
    return out;
}

TEST(RenderSvg, CurvesPlatformsBoardsAndAdhesionAreThoseWritten) {
    const compilato& c = incorporato();
    const documento_xml d = leggi_xml(c.svg);
    ASSERT_EQ(d.errore, "");

    // Each curve record, found again in the plan's turning: hand, radius and metres.
    std::vector<std::string> attese;
    for (const std::string_view r : righe_linea()) {
        // No comma in the prefix here, because the hand and the grade follow it directly, as in
        // "curvad3".
        if (r.rfind("curva", 0) != 0) continue;
        std::string campi(r.substr(r.find(',') + 1));
        std::replace(campi.begin(), campi.end(), ',', ' ');
        std::istringstream in(campi);
        int64_t inizio = 0, lunghezza = 0;
        in >> inizio >> lunghezza;
        const bool sinistra = r.find('s') != std::string_view::npos;
        // Radius in metres by grade, from grade 1 at index 0 to grade 6 at index 5.
        static constexpr int raggi[] = {10000, 5000, 2500, 1000, 500, 333};
        // The grade is the seventh character and must be 1 to 6 to stay inside the table.
        // "curvad3, 2000, 100" has index 2 and no 's', so it becomes "right curve, radius 2500 m,
        // metres 2000 to 2100".
        const int grado = r[6] - '1';
        attese.push_back(std::string(sinistra ? "left" : "right") + " curve, radius " +
                         std::to_string(raggi[grado]) + " m, metres " + std::to_string(inizio) +
                         " to " + std::to_string(inizio + lunghezza));
    }
    ASSERT_EQ(attese.size(), 40u);
    // Left and right curves carry different class attributes, so they are fetched apart and
    // joined. Sorting then removes the difference in order from the records.
    auto curve = titoli(d, "curve curve_left");
    for (const std::string& t : titoli(d, "curve curve_right")) curve.push_back(t);
    std::sort(attese.begin(), attese.end());
    std::sort(curve.begin(), curve.end());
    EXPECT_EQ(curve, attese);

    // Platforms with the arrival (departure less the stop) and the departure.
    const auto banchine = titoli(d, "platform");
    ASSERT_EQ(banchine.size(), 9u);
    EXPECT_EQ(banchine[4],
              "SERRAVALLE: platform 17000 to 17200 m, arrival 7:41:30, departure 7:42:30, stop "
              "60 s");

    // Direction boards with their texts as the table holds them.
    const auto cartelli = titoli(d, "direction_mark");
    ASSERT_EQ(cartelli.size(), 8u);
    EXPECT_EQ(cartelli[0], "direction board at 3400 m: (P.L.      )(COLONNELLA)");

    // The adhesion band: one stretch per change of the adhesion records.
    size_t aderenze = 0;
    // The comparison adds 0 or 1, so this counts the adhesion records of the train.
    for (const std::string_view r : righe_treno()) aderenze += r.rfind("aderenza,", 0) == 0;
    EXPECT_EQ(titoli(d, "adhesion").size(), aderenze);
    EXPECT_EQ(titoli(d, "adhesion").front(), "adhesion 100 % from 0 to 1300 m");

    // Gradients in per mille: the steepest one of the line is among the labels.
    bool trovato = false;
    for (const elemento* e : d.con("class", "gradient_label"))
        trovato = trovato || e->testo == "+47\u2030";
    EXPECT_TRUE(trovato);
}

TEST(RenderSvg, SlowdownsDipTheEffectiveLimitAndAReversedOneIsFlagged) {
    // A slowdown gives its start, speed and length: the first runs from 3000 to 3500 m at 30 km/h.
    // The second has length -200, so its end falls at 5800 m, before its start.
    const std::string treno =
        "[generale]\r\nvelocita, 0, 100\r\nrallentamento, 3000, 30, 500, 0, 0, 0\r\n"
        "rallentamento, 6000, 20, -200, 0, 0, 0\r\n[fine]\r\n";
    const auto c = compila(linea_di(10000), treno);
    ASSERT_TRUE(c->esito.da_scrivere());
    const contenuto_disegno k =
        leggi_contenuto(scenario_disegnabile{c->m.celle, c->m.tabella, c->m.planimetria});
    std::vector<std::tuple<int64_t, int64_t, int>> effettivo;
    for (const gradino_profilo& g : k.limite_effettivo)
        effettivo.emplace_back(g.inizio, g.fine, g.valore);
    // The reversed slowdown leaves no step here, so the limit stays 100 from 3500 m to the end. It
    // is still marked in the picture, as checked below.
    EXPECT_EQ(effettivo, (std::vector<std::tuple<int64_t, int64_t, int>>{
                             {0, 3000, 100}, {3000, 3500, 30}, {3500, 10000, 100}}));
    const documento_xml d = leggi_xml(c->svg);
    ASSERT_EQ(d.errore, "");
    EXPECT_EQ(titoli(d, "slowdown_mark reversed"),
              std::vector<std::string>{
                  "slowdown 20 km/h from 6000 to 5800 m: its end lies before its start"});
}

// The estimated run: a line for each section that has an estimate, never above
// the limit with the slowdowns; none where the train stalls or without two
// stations, and the rest of the picture is still drawn.
TEST(RenderSvg, EstimatedRunStaysUnderTheEffectiveLimit) {
    // Both bounds of a step count as inside. With 100 up to 3000 m and 30 from there, the answer
    // at 3000 is 100, so a train that is still braking at the bound is not faulted. A place that
    // no step covers gives -1, which the caller refuses.
    const auto limite_a = [](const contenuto_disegno& k, int64_t p) {
        int v = -1;  // at a step's bound, the higher of the two
        for (const gradino_profilo& g : k.limite_effettivo)
            if (g.inizio <= p && p <= g.fine) v = std::max(v, g.valore);
        return v;
    };
    const compilato& c = incorporato();
    const contenuto_disegno k =
        leggi_contenuto(scenario_disegnabile{c.m.celle, c.m.tabella, c.m.planimetria});
    // One run between each pair of neighbouring stations, so here no section is without an
    // estimate.
    EXPECT_EQ(k.marcia_stimata.size(), k.stazioni.size() - 1);
    double massimo = 0;
    for (const std::vector<punto_marcia_stimata>& t : k.marcia_stimata) {
        ASSERT_GE(t.size(), 2u);
        EXPECT_EQ(t.front().velocita_kmh, 0.0);  // from standing to standing
        EXPECT_EQ(t.back().velocita_kmh, 0.0);
        for (const punto_marcia_stimata& q : t) {
            const int v = limite_a(k, q.progressiva);
            ASSERT_GE(v, 0) << q.progressiva;
            // The small margin allows for rounding in the conversion and the sums, not for a real
            // excess.
            EXPECT_LE(q.velocita_kmh, v + 1e-9) << "at chainage " << q.progressiva;
            massimo = std::max(massimo, q.velocita_kmh);
        }
    }
    // A run that stood still would pass the limit check too, so some real speed is required.
    EXPECT_GT(massimo, 30.0);
    const documento_xml d = leggi_xml(c.svg);
    ASSERT_EQ(d.errore, "");
    const auto titolo = titoli(d, "estimated_run");
    ASSERT_EQ(titolo.size(), 1u);
    EXPECT_NE(titolo[0].find("binario timetable"), std::string::npos);
    EXPECT_NE(titolo[0].find("docs/running_time.md"), std::string::npos);
    const auto linee = d.con("class", "estimated_line", d.indice_id("profile"));
    ASSERT_EQ(linee.size(), 2u);  // the line and its legend entry
    // The line (in its titled group): a subpath per section.
    const elemento* linea = nullptr;
    for (const elemento* e : linee)
        if (e->genitore >= 0 &&
            d.elementi[static_cast<size_t>(e->genitore)].attributi.count("class") != 0)
            linea = e;
    ASSERT_NE(linea, nullptr);
    const std::string& percorso = linea->attributi.at("d");
    // Each 'M' starts a new subpath, so their number is the number of sections drawn.
    EXPECT_EQ(static_cast<size_t>(std::count(percorso.begin(), percorso.end(), 'M')),
              k.marcia_stimata.size());

    // Three stations, and a climb of 80 per mille between the second and the
    // third that the estimated train cannot take: only the first section is drawn.
    const std::string treno =
        "[generale]\r\nnumero vetture, 1\r\n[vel_limite]\r\nvelocita, 0, 100\r\n[stazioni]\r\n"
        "stazione, 0, 7, 200, 1, 0, 0, 3,1,0, 2,1,1, 1, 7,15, 0, A\r\n"
        "stazione, 2000, 22, 200, 0, 0, 0, 0,0,0, 4,1,1, 30, 7,20, 0, B\r\n"
        "stazione, 5000, 28, 200, 0, 0, 0, 0,0,0, 0,0,0, 30, 7,40, 0, C\r\n[fine]\r\n";
    // The line is level up to 2500 m and then climbs at 80 per mille. The first section, 0 to 2000
    // m, is not touched by the climb; the second, 2000 to 5000 m, has 2500 m of it.
    const auto fermo =
        compila(linea_di(6000, "[pendenze]\r\npendenza, 0, 0\r\npendenza, 2500, 80\r\n"), treno);
    ASSERT_TRUE(fermo->esito.da_scrivere());
    const contenuto_disegno kf = leggi_contenuto(
        scenario_disegnabile{fermo->m.celle, fermo->m.tabella, fermo->m.planimetria});
    ASSERT_EQ(kf.stazioni.size(), 3u);
    ASSERT_EQ(kf.marcia_stimata.size(), 1u);
    EXPECT_EQ(kf.marcia_stimata[0].front().progressiva, 0);
    EXPECT_EQ(kf.marcia_stimata[0].back().progressiva, 2000);
    const documento_xml df = leggi_xml(fermo->svg);
    ASSERT_EQ(df.errore, "");
    EXPECT_EQ(titoli(df, "estimated_run").size(), 1u);

    // Without stations there is no section to estimate, so neither the content nor the picture may
    // hold a run.
    const auto senza = compila(linea_di(5000), treno_minimo);
    EXPECT_TRUE(leggi_contenuto(
                    scenario_disegnabile{senza->m.celle, senza->m.tabella, senza->m.planimetria})
                    .marcia_stimata.empty());
    EXPECT_TRUE(titoli(leggi_xml(senza->svg), "estimated_run").empty());
}

// Every text element's box, estimated from its type size (from the picture's own
// style sheet, 12 px by default) and its number of characters as label_placement
// estimates them, turned with its rotate() transform.
std::vector<riquadro> riquadri_testi(const documento_xml& d, const std::string& svg) {
    struct stile_classe {
        double corpo = 0;
        bool grassetto = false;
    };
    std::map<std::string, stile_classe> classi;
    // The 7 is the length of "<style>", so regole holds just the rules between the two tags.
    const size_t a = svg.find("<style>"), b = svg.find("</style>");
    std::string regole = svg.substr(a + 7, b - a - 7);
    for (size_t i = 0; i < regole.size();) {
        // Each round takes one rule, the selectors up to '{' and the declarations up to '}'. An
        // incomplete rest without '{' ends the loop.
        const size_t apre = regole.find('{', i), chiude = regole.find('}', apre);
        if (apre == std::string::npos) break;
        const std::string selettori = regole.substr(i, apre - i);
        const std::string corpo = regole.substr(apre + 1, chiude - apre - 1);
        std::istringstream sel(selettori);
        for (std::string s; std::getline(sel, s, ',');) {
            // Plain class selectors alone are used. ".a,.b{...}" sets both classes, while ".a .b"
            // and element selectors are passed over.
            if (s.empty() || s[0] != '.' || s.find(' ') != std::string::npos) continue;
            // operator[] returns the same entry when a class occurs in several rules, so size and
            // weight may come from different ones.
            stile_classe& st = classi[s.substr(1)];
            if (auto f = corpo.find("font-size:"); f != std::string::npos)
                st.corpo = std::stod(corpo.substr(f + 10));
            if (corpo.find("font-weight:bold") != std::string::npos) st.grassetto = true;
        }
        i = chiude + 1;
    }
    std::vector<riquadro> out;
    for (const elemento& e : d.elementi) {
        if (e.nome != "text") continue;
        stile_classe st{12, false};
        // The class attribute is looked up whole, so a text with several classes, or one the style
        // sheet does not name, keeps the default of 12 px.
        if (auto k = e.attributi.find("class"); k != e.attributi.end() && classi.count(k->second))
            st = classi.at(k->second);
        // A class that sets the weight but not the size still has 0 here.
        if (st.corpo == 0) st.corpo = 12;
        size_t caratteri = 0;  // UTF-8 characters, an entity counting one
        for (size_t i = 0; i < e.testo.size(); ++i) {
            const auto ch = static_cast<unsigned char>(e.testo[i]);
            // Bytes of the form 10xxxxxx continue a UTF-8 character whose first byte has been
            // counted.
            if ((ch & 0xC0) == 0x80) continue;
            // Jumping to the ';' makes the whole entity one character: "S&lt;1" counts as 3.
            if (ch == '&') i = e.testo.find(';', i);
            ++caratteri;
        }
        const std::string ancora =
            e.attributi.count("text-anchor") ? e.attributi.at("text-anchor") : "start";
        const double x = std::stod(e.attributi.at("x")), y = std::stod(e.attributi.at("y"));
        riquadro r = riquadro_testo(x, y, caratteri, st.corpo, st.grassetto, ancora.c_str());
        // The one transform expected is a quarter turn, and the two checks below fail on any
        // other. The 7 drops "rotate(".
        if (auto t = e.attributi.find("transform"); t != e.attributi.end()) {
            // rotate(-90 cx cy): (x, y) goes to (cx + (y - cy), cy - (x - cx)).
            const auto v = numeri(t->second.substr(7));
            EXPECT_EQ(v.size(), 3u);
            EXPECT_EQ(v[0], -90);
            const double cx = v[1], cy = v[2];
            // The turn runs x into y with the sign reversed, so the old right edge gives the new
            // top. Turned about 0 0, the box from (0,-10) to (40,0) becomes (-10,-40) to (0,0),
            // with x0 and y0 still the smaller corner.
            r = {cx + (r.y0 - cy), cy - (r.x1 - cx), cx + (r.y1 - cy), cy - (r.x0 - cx)};
        }
        out.push_back(r);
    }
    return out;
}

TEST(RenderSvg, NoTwoLabelsOverlap) {
    // The built-in line, and a crowded one: stations 400 m apart, a gradient change
    // every 100 m, a speed board and a direction board every 150 m.
    std::string sezioni = "[pendenze]\r\n";
    // The values run from -9 to 13 per mille in steps of one, so each record is a real change and
    // asks for a label.
    for (int k = 0; k < 300; ++k)
        sezioni +=
            "pendenza, " + std::to_string(k * 100) + ", " + std::to_string(k % 23 - 9) + "\r\n";
    sezioni += "[cartelli]\r\n";
    for (int k = 1; k < 190; ++k)
        sezioni += "indicatori_vmax, " + std::to_string(k * 150 + 25) + ", " +
                   std::to_string(30 + k % 8 * 10) + ",0,0,0,0,0,0,0\r\n";
    sezioni += "[indicazioni]\r\n";
    // Direction boards stand 450 m apart from 550 m on. The nearest speed board is 75 m away, more
    // than one 50 m cell, so the two kinds do not compete for a cell.
    for (int k = 1; k < 60; ++k)
        sezioni += "cartello_indicatore, " + std::to_string(k * 450 + 100) + ", (BOARD " +
                   std::to_string(k) + ")\r\n";
    std::string treno = "[generale]\r\nvelocita, 0, 100\r\naderenza, 0, 100\r\n";
    for (int k = 1; k < 30; ++k)
        treno +=
            "aderenza, " + std::to_string(k * 1000) + ", " + std::to_string(80 + k % 20) + "\r\n";
    // Eight stations at 500, 1050 and so on up to 4350 m, with long names, to crowd the start of
    // the line.
    for (int k = 0; k < 8; ++k)
        treno += "stazione, " + std::to_string(500 + k * 550) +
                 ", 12, 200, 0, 0, 0, 0,0,0, 0,0,0, 30, 8," + std::to_string(k) +
                 ", 0, STATION NUMBER " + std::to_string(k) + "\r\n";
    treno += "[fine]\r\n";
    const auto affollata = compila(linea_di(30000, sezioni), treno);
    ASSERT_TRUE(affollata->esito.da_scrivere());
    // A refused record would be missing from the picture and make it less crowded than intended.
    ASSERT_EQ(affollata->m.errore_numero, 0);

    // The cast gives both pointers the same type: the shared scenario is const and this one is
    // not, and std::array could not deduce its element type from two different ones.
    for (const std::string* svg :
         std::array{&incorporato().svg, static_cast<const std::string*>(&affollata->svg)}) {
        const documento_xml d = leggi_xml(*svg);
        ASSERT_EQ(d.errore, "");
        const std::vector<riquadro> r = riquadri_testi(d, *svg);
        // Guards against a picture with hardly any text, which would pass the pair check for
        // nothing.
        ASSERT_GT(r.size(), 50u);
        // Each pair is compared once, and the message gives both boxes so that a clash can be
        // found in the drawing.
        for (size_t i = 0; i < r.size(); ++i)
            for (size_t j = i + 1; j < r.size(); ++j)
                EXPECT_FALSE(r[i].tocca(r[j], 0.0))
                    << "text " << i << " and text " << j << ": (" << r[i].x0 << "," << r[i].y0
                    << ")-(" << r[i].x1 << "," << r[i].y1 << ") and (" << r[j].x0 << "," << r[j].y0
                    << ")-(" << r[j].x1 << "," << r[j].y1 << ")";
    }
}

TEST(RenderSvg, DiagnosticsAreFlaggedAtTheirChainage) {
    // A signal on a speed board's cell is refused at the signal's chainage; a curve
    // keyword with a stray "s" is a warning on a record that wrote no cell, so it
    // has no chainage and no flag.
    const std::string linea =
        linea_di(8000,
                 "[curve]\r\ncurvad3 sharp, 2000, 100\r\n[cartelli]\r\nindicatori_vmax, 4000, "
                 "60,0,0,0,0,0,0,0\r\n");
    const std::string treno =
        "[generale]\r\nsegnale, 4000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0\r\n[fine]\r\n";
    const auto c = compila(linea, treno);
    // Drawing needs the cells, so this asks for them and not for a compilation without errors.
    ASSERT_TRUE(c->esito.celle_create);
    opzioni_disegno o;
    size_t senza_posto = 0;
    for (const diagnostica& g : c->m.diagnostiche) {
        // A flag takes its chainage, whether it is an error and its text from the diagnostic.
        // Those without a chainage are only counted.
        if (auto p = progressiva_diagnostica(c->m, g))
            o.bandierine.push_back({*p, !g.avviso, g.messaggio});
        else
            ++senza_posto;
    }
    ASSERT_EQ(o.bandierine.size(), 1u);
    EXPECT_EQ(o.bandierine[0].progressiva, 4000);
    EXPECT_TRUE(o.bandierine[0].errore);
    EXPECT_EQ(senza_posto, 1u);  // the curve's warning
    const std::string svg = disegna_svg({c->m.celle, c->m.tabella, c->m.planimetria}, o);
    const documento_xml d = leggi_xml(svg);
    ASSERT_EQ(d.errore, "");
    // The title is read with its entities as written, so comparing it with the message works as
    // long as the message has no character that XML escapes.
    EXPECT_EQ(titoli(d, "diagnostic error"), std::vector<std::string>{o.bandierine[0].testo});
    // Without the diagnostics (as from compiled files) the picture has no flag.
    EXPECT_TRUE(titoli(leggi_xml(c->svg), "diagnostic error").empty());
}

// --- Simplification -------------------------------------------------------------------

double distanza(const point_2d& p, const point_2d& a, const point_2d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, q = dx * dx + dy * dy;
    // t is the place along the segment nearest to p, held between 0 and 1. For p = (12, 0) and the
    // segment from (0, 0) to (10, 0), 1.2 becomes 1 and the distance is 2. When a and b coincide,
    // t = 0 gives the distance to that point.
    const double t = q > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / q, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

TEST(RenderSvg, SimplificationKeepsEveryPointWithinTolerance) {
    std::vector<point_2d> punti;
    // The wave reaches x = 600 after 3000 points, and the loop then circles (600, 0) almost five
    // times. On such turns kept points can lie close together, so the distance must be taken to
    // the segment and not to the endless line through it.
    for (int i = 0; i < 4000; ++i) {
        const double t = i * 0.01;
        // A wave, then a loop that comes back on itself.
        punti.push_back(i < 3000 ? point_2d{t * 20, 30 * std::sin(t) + 0.1 * std::sin(37 * t)}
                                 : point_2d{600 + 40 * std::sin(t * 3), 40 * std::cos(t * 3)});
    }
    for (const double tolleranza : {0.25, 2.0}) {
        const std::vector<size_t> k = simplify_polyline(punti, tolleranza);
        ASSERT_GE(k.size(), 2u);
        EXPECT_EQ(k.front(), 0u);
        EXPECT_EQ(k.back(), punti.size() - 1);
        // Keeping all points would meet any tolerance, so at least half of them must go.
        EXPECT_LT(k.size(), punti.size() / 2) << tolleranza;
        for (size_t s = 0; s + 1 < k.size(); ++s) {
            ASSERT_LT(k[s], k[s + 1]);
            // Each dropped point is measured against the segment that replaces it, between the
            // kept points on either side.
            for (size_t i = k[s] + 1; i < k[s + 1]; ++i)
                ASSERT_LE(distanza(punti[i], punti[k[s]], punti[k[s + 1]]), tolleranza) << i;
        }
    }
    std::vector<point_2d> dritta;
    // All x are equal, which gives a box without width. A few points beyond the two ends are
    // tolerated, fewer than five in all.
    for (int i = 0; i < 1000; ++i) dritta.push_back({0.0, i * 1.0});
    const std::vector<size_t> k = simplify_polyline(dritta, 0.25);
    EXPECT_EQ(k.front(), 0u);
    EXPECT_EQ(k.back(), 999u);
    EXPECT_LT(k.size(), 5u);
    // A single point has no segment and is returned as it is.
    EXPECT_EQ(simplify_polyline(std::vector<point_2d>{{1, 1}}, 0.25), (std::vector<size_t>{0}));
}

// --- Lines at the edges ---------------------------------------------------------------

TEST(RenderSvg, MillionMetreLineStaysUnderTwoMegabytes) {
    std::string sezioni = "[curve]\r\n";
    // 399 curves 2500 m apart, turning right and left by turns, through all six grades and with
    // lengths from 100 to 500 m.
    for (int k = 1; k < 400; ++k)
        sezioni += std::string("curva") + (k % 2 ? "d" : "s") + std::to_string(1 + k % 6) + ", " +
                   std::to_string(k * 2500) + ", " + std::to_string(100 + (k % 5) * 100) + "\r\n";
    sezioni += "[pendenze]\r\n";
    for (int k = 0; k < 500; ++k)
        sezioni +=
            "pendenza, " + std::to_string(k * 2000) + ", " + std::to_string(k % 11 - 4) + "\r\n";
    sezioni += "[montagne]\r\n";
    // Tunnel k starts at 16000 k and is 300 + 10 k metres long. The last runs from 960000 to
    // 960900 m, still inside the line.
    for (int k = 1; k <= 60; ++k)
        sezioni += "montagna, " + std::to_string(k * 16000) + ", " +
                   std::to_string(k * 16000 + 300 + k * 10) + ", 1\r\n";
    const std::string linea = linea_di(1000000, sezioni);
    const auto c = compila(linea, treno_minimo);
    ASSERT_TRUE(c->esito.da_scrivere());
    EXPECT_EQ(c->m.errore_numero, 0);
    ASSERT_EQ(c->m.numero_gallerie, 60);

    // The plan has a row for each of the million metres. Two coordinates with separators for each
    // would go well past this limit, so the track has to be thinned out.
    EXPECT_LT(c->svg.size(), 2u * 1000 * 1000);
    const documento_xml d = leggi_xml(c->svg);
    ASSERT_EQ(d.errore, "");
    EXPECT_EQ(d.con("class", "tunnel", d.indice_id("plan")).size(), 60u);
    EXPECT_EQ(d.con("class", "tunnel", d.indice_id("profile")).size(), 60u);
    const elemento& profilo = d.elementi[static_cast<size_t>(d.indice_id("profile"))];
    // The expected climb is worked out in whole millimetres from the records, so an error building
    // up over the many cells would show here.
    EXPECT_EQ(std::llround(std::stod(profilo.attributi.at("data-end-height")) * 1000.0),
              dislivello_mm(linea, 1000000));
}

TEST(RenderSvg, ShortStraightAndPlanlessLinesStillDraw) {
    struct caso {
        const char* nome;
        std::string linea;
        int32_t j;
        bool con_piano;
        int64_t fine;
    };
    // The length 0 case has a gradient of 5 per mille but no metres to apply it to, so its end
    // height is 0 like that of the level lines.
    const std::vector<caso> casi = {
        {"length 0", linea_di(0, "[pendenze]\r\npendenza, 0, 5\r\n"), 1, true, 0},
        {"straight, no stations", linea_di(5000), 1, true, 5000},
        {"compiled without a plan", linea_di(5000), 0, false, 5000},
    };
    for (const caso& k : casi) {
        const auto c = compila(k.linea, treno_minimo, k.j);
        ASSERT_TRUE(c->esito.da_scrivere()) << k.nome;
        const documento_xml d = leggi_xml(c->svg);
        ASSERT_EQ(d.errore, "") << k.nome;
        const int piano = d.indice_id("plan");
        ASSERT_GE(piano, 0) << k.nome;
        // A panel without a plan holds a note and no track; one with a plan holds a track and no
        // note.
        EXPECT_EQ(d.con("class", "plan_note", piano).size(), k.con_piano ? 0u : 1u) << k.nome;
        EXPECT_EQ(d.con("class", "track", piano).size(), k.con_piano ? 1u : 0u) << k.nome;
        const elemento& profilo = d.elementi[static_cast<size_t>(d.indice_id("profile"))];
        EXPECT_EQ(profilo.attributi.at("data-end-chainage"), std::to_string(k.fine)) << k.nome;
        EXPECT_EQ(profilo.attributi.at("data-end-height"), "0") << k.nome;
        // An extent of zero must not lead to a division by zero in the coordinates. The search
        // covers the whole text, so a word containing "nan" or "inf" in a title or label would
        // fail as well.
        EXPECT_EQ(c->svg.find("nan"), std::string::npos) << k.nome;
        EXPECT_EQ(c->svg.find("inf"), std::string::npos) << k.nome;
    }
    // A straight plan is a segment along +y from the origin.
    const auto dritta = compila(linea_di(5000), treno_minimo);
    const documento_xml d = leggi_xml(dritta->svg);
    const elemento& piano = d.elementi[static_cast<size_t>(d.indice_id("plan"))];
    EXPECT_EQ(numeri(piano.attributi.at("data-extent")), (std::vector<double>{0, 0, 0, 5000}));
}

TEST(RenderSvg, NamesAreEscapedForXml) {
    // Compiled anew because the table is changed below, which the shared scenario must be spared.
    const auto c = compila(componi_righe(righe_linea()), componi_righe(righe_treno()));
    modello& m = c->m;
    // Table texts are in Windows-1252, where byte E8 is an accented e, written in UTF-8 as C3 A8.
    // The control character 01 may not appear in XML at all and comes out as the replacement
    // character EF BF BD.
    m.tabella[85].testo = "A&B <Linea> \"x\" \x01 caff\xE8";
    m.tabella[1].testo = "S<1>&";
    const std::string svg = disegna_svg({m.celle, m.tabella, m.planimetria});
    const documento_xml d = leggi_xml(svg);
    ASSERT_EQ(d.errore, "");
    EXPECT_NE(svg.find("A&amp;B &lt;Linea&gt; &quot;x&quot; \xEF\xBF\xBD caff\xC3\xA8"),
              std::string::npos);
    EXPECT_EQ(d.con("class", "station_label", d.indice_id("plan")).front()->testo,
              "S&lt;1&gt;&amp;");
}

// --- The command --------------------------------------------------------------------------

class RenderCommand : public ::testing::Test {
  protected:
    // GoogleTest makes a new fixture object for each test, so no test sees the files of another.
    test::cartella_temporanea dir;

    // Has the command write the built-in sources into a new folder and returns its path. EXPECT is
    // used since ASSERT does not compile in a function that returns a value.
    std::string sorgenti() {
        const std::string s = dir.file("src");
        std::filesystem::create_directory(s);
        EXPECT_EQ(test::esegui_binario({"example", s}).stato, 0);
        return s;
    }
    // Has the command fill a folder with the compiled scenario, ready for --compiled.
    std::string compilati() {
        const std::string c = dir.file("out");
        std::filesystem::create_directory(c);
        EXPECT_EQ(test::esegui_binario({"run", "--dir", c}).stato, 0);
        return c;
    }
};

TEST_F(RenderCommand, SourcesAndCompiledFilesGiveTheSameBytes) {
    const std::string src = sorgenti(), out = compilati();
    const std::string linea = src + "/Lavena_Torre Alta_linea.txt";
    const std::string treno = src + "/Lavena_Torre Alta_A 1-.txt";
    // Read before the runs, so that a later change to the sources can be seen.
    const std::string prima_linea = test::leggi(linea), prima_treno = test::leggi(treno);

    const auto a = test::esegui_binario({"render", linea, treno, "-o", dir.file("a.svg")});
    ASSERT_EQ(a.stato, 0) << a.err;
    const auto b = test::esegui_binario({"render", "--compiled", out, "-o", dir.file("b.svg")});
    ASSERT_EQ(b.stato, 0) << b.err;
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(b.err, "");
    const std::string svg = test::leggi(dir.file("a.svg"));
    EXPECT_EQ(svg, test::leggi(dir.file("b.svg")));
    // Ties the command to the in-memory path: the names taken from the file names and the default
    // start height must agree with those compila uses.
    EXPECT_EQ(svg, incorporato().svg);
    // The two pictures could agree and both lack the estimated run, so its path is looked for
    // directly. The search depends on class being written just before d.
    EXPECT_NE(svg.find("class=\"estimated_line\" d=\"M"), std::string::npos);

    // The sources are only read, and nothing is written beside them.
    EXPECT_EQ(test::leggi(linea), prima_linea);
    EXPECT_EQ(test::leggi(treno), prima_treno);
    EXPECT_EQ(test::elenco(src), (std::vector<std::string>{"Lavena_Torre Alta_A 1-.txt",
                                                           "Lavena_Torre Alta_linea.txt"}));
}

// Names outside ASCII go into the table in Windows-1252 whichever way the picture
// is drawn: from the sources (names from the file names or from the options) or
// from the files 'binario compile' wrote.
TEST_F(RenderCommand, NonAsciiNamesDrawTheSameFromSourcesAndCompiledFiles) {
    const std::string src = sorgenti();
    const std::string testo_linea = test::leggi(src + "/Lavena_Torre Alta_linea.txt");
    const std::string testo_treno = test::leggi(src + "/Lavena_Torre Alta_A 1-.txt");
    struct caso {
        std::string file_linea, file_treno;
        std::vector<std::string> nomi;  // --linea / --treno, when the file names give none
    };
    const caso casi[] = {
        {"Citt\xC3\xA0_linea.txt", "Citt\xC3\xA0_T\xC3\xA8 1-.txt", {}},
        {"l.txt", "t.txt", {"--linea", "Citt\xC3\xA0", "--treno", "T\xC3\xA8 1"}},
    };
    int n = 0;
    for (const caso& c : casi) {
        // A folder for each case, because --compiled without names needs exactly one scenario to
        // choose from.
        const std::string cartella = dir.file("nomi" + std::to_string(n++));
        std::filesystem::create_directory(cartella);
        const std::string linea = cartella + "/" + c.file_linea;
        const std::string treno = cartella + "/" + c.file_treno;
        test::scrivi(linea, testo_linea);
        test::scrivi(treno, testo_treno);

        std::vector<std::string> da_sorgenti = {"render", linea, treno, "-o", cartella + "/a.svg"};
        std::vector<std::string> compila = {"compile", linea, treno, "--out", cartella};
        da_sorgenti.insert(da_sorgenti.end(), c.nomi.begin(), c.nomi.end());
        compila.insert(compila.end(), c.nomi.begin(), c.nomi.end());
        const auto a = test::esegui_binario(da_sorgenti);
        ASSERT_EQ(a.stato, 0) << a.err;
        const auto k = test::esegui_binario(compila);
        ASSERT_EQ(k.stato, 0) << k.err;
        const auto b =
            test::esegui_binario({"render", "--compiled", cartella, "-o", cartella + "/b.svg"});
        ASSERT_EQ(b.stato, 0) << b.err;

        const std::string svg = test::leggi(cartella + "/a.svg");
        EXPECT_EQ(svg, test::leggi(cartella + "/b.svg")) << c.file_linea;
        // The accented letter is C3 A0 in UTF-8. If those bytes were taken for Windows-1252 and
        // encoded again, C3 would become C3 83, which the next check excludes.
        EXPECT_NE(svg.find("Citt\xC3\xA0"), std::string::npos) << c.file_linea;
        EXPECT_EQ(svg.find("Citt\xC3\x83"), std::string::npos) << c.file_linea;
    }
}

TEST_F(RenderCommand, RefusesWithTheRightStatus) {
    const std::string src = sorgenti(), out = compilati();
    const std::string linea = src + "/Lavena_Torre Alta_linea.txt";
    const std::string treno = src + "/Lavena_Torre Alta_A 1-.txt";
    const std::string svg = dir.file("x.svg");
    // Two scenarios side by side, a truncated table, a folder where a file should be.
    const std::string due = dir.file("due"), rotto = dir.file("rotto");
    std::filesystem::create_directory(due);
    std::filesystem::create_directory(rotto);
    for (const std::string& n : test::elenco(out)) {
        std::filesystem::copy_file(path_from_utf8(out + "/" + n), path_from_utf8(due + "/" + n));
        std::filesystem::copy_file(path_from_utf8(out + "/" + n), path_from_utf8(rotto + "/" + n));
    }
    // The same scenario under a second train name, which makes the choice in this folder
    // ambiguous.
    std::filesystem::copy(out + "/Lavena_Torre Alta_A 1.sim", due + "/Lavena_Torre Alta_B 2.sim");
    std::filesystem::copy(out + "/Lavena_Torre Alta_A 1.dat", due + "/Lavena_Torre Alta_B 2.dat");
    // Cuts the table to its first 1000 bytes and leaves the other files whole, so the fault lies
    // in the table alone.
    test::scrivi(rotto + "/Lavena_Torre Alta_A 1.sim",
                 test::leggi(out + "/Lavena_Torre Alta_A 1.sim").substr(0, 1000));
    std::filesystem::create_directory(dir.file("cartella_linea.txt"));

    struct caso {
        const char* nome;
        std::vector<std::string> argomenti;
        int stato;
        std::string nel_messaggio;
    };
    // The statuses follow sysexits.h: 64 for wrong usage, 65 for bad data, 74 for input or output
    // errors. "inf" parses as a number but is refused as a start height.
    const std::vector<caso> casi = {
        {"no input", {"render", "-o", svg}, 64, "either"},
        {"both inputs", {"render", linea, treno, "--compiled", out, "-o", svg}, 64, "either"},
        {"one source", {"render", linea, "-o", svg}, 64, "both"},
        {"no output", {"render", linea, treno}, 64, "--out"},
        {"bad height", {"render", linea, treno, "--start-height", "inf", "-o", svg}, 64, "start"},
        {"missing source",
         {"render", src + "/nope_linea.txt", treno, "-o", svg},
         74,
         "No such file"},
        {"source is a folder",
         {"render", dir.file("cartella_linea.txt"), treno, "-o", svg},
         74,
         "Is a directory"},
        {"no such folder",
         {"render", "--compiled", dir.file("nope"), "-o", svg},
         64,
         "does not exist"},
        {"no scenario", {"render", "--compiled", src, "-o", svg}, 64, "no compiled scenario"},
        {"two scenarios", {"render", "--compiled", due, "-o", svg}, 64, "--treno 'B 2'"},
        {"truncated table", {"render", "--compiled", rotto, "-o", svg}, 65, "at byte 998"},
        {"missing table",
         {"render", "--compiled", out, "--linea", "Lavena_Torre Alta", "--treno", "Z", "-o", svg},
         74,
         "Lavena_Torre Alta_Z.sim"},
    };
    for (const caso& k : casi) {
        const auto r = test::esegui_binario(k.argomenti);
        EXPECT_EQ(r.stato, k.stato) << k.nome << ": " << r.err;
        EXPECT_NE(r.err.find(k.nel_messaggio), std::string::npos) << k.nome << ": " << r.err;
        // All cases name the same output, and none may leave it behind. The run that does write it
        // therefore has to stay after this loop.
        EXPECT_FALSE(test::esiste(svg)) << k.nome;
    }
    // The picture never replaces a file it is drawn from.
    const std::string prima = test::leggi(linea);
    // The output path is that of a source, which must be refused before anything is opened for
    // writing; the content is compared to make sure.
    const auto su_se_stesso = test::esegui_binario({"render", linea, treno, "-o", linea});
    EXPECT_EQ(su_se_stesso.stato, 64) << su_se_stesso.err;
    EXPECT_EQ(test::leggi(linea), prima);
    // With --treno the second scenario of the folder is chosen.
    EXPECT_EQ(
        test::esegui_binario({"render", "--compiled", due, "--treno", "B 2", "-o", svg}).stato, 0);
}

TEST_F(RenderCommand, FaultsAreListedAndThePictureStillWritten) {
    // A gradient beyond the end of a 1000 m line: error 15.
    test::scrivi(dir.file("Corta_linea.txt"),
                 linea_di(1000, "[pendenze]\r\npendenza, 0, 5\r\npendenza, 9000, 5\r\n"));
    test::scrivi(dir.file("Corta_T-.txt"), treno_minimo);
    const auto r = test::esegui_binario(
        {"render", dir.file("Corta_linea.txt"), dir.file("Corta_T-.txt"), "-o", dir.file("c.svg")});
    // Status 1 goes with a finished picture, unlike the refusals of 64 and above, after which no
    // file exists.
    EXPECT_EQ(r.stato, 1);
    EXPECT_NE(r.err.find("error 15"), std::string::npos) << r.err;
    EXPECT_EQ(leggi_xml(test::leggi(dir.file("c.svg"))).errore, "");
}

TEST_F(RenderCommand, RsvgConvertDrawsThePicture) {
    // The shell's own lookup tells whether the converter is there. Without it the test is skipped,
    // not failed.
    if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    const std::string out = compilati();
    const std::string svg = dir.file("linea.svg"), png = dir.file("linea.png");
    ASSERT_EQ(test::esegui_binario({"render", "--compiled", out, "-o", svg}).stato, 0);
    const documento_xml d = leggi_xml(test::leggi(svg));
    ASSERT_EQ(d.errore, "");
    // Kept as text: the values go straight into the blank page and are compared with the size in
    // pixels below, so they must be whole numbers without a unit.
    const std::string w = d.elementi.front().attributi.at("width");
    const std::string h = d.elementi.front().attributi.at("height");
    // A blank page of the same size, for comparison.
    test::scrivi(dir.file("bianco.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w +
                                             "\" height=\"" + h + "\"><rect width=\"" + w +
                                             "\" height=\"" + h + "\" fill=\"#fff\"/></svg>\n");
    auto converti = [&](const std::string& da, const std::string& a) {
        // The quotes around the paths let them contain spaces. The converter's messages go to a
        // file, and even a warning there fails the test.
        const std::string comando =
            "rsvg-convert -o '" + a + "' '" + da + "' 2> '" + dir.file("err") + "'";
        EXPECT_EQ(std::system(comando.c_str()), 0) << comando;
        EXPECT_EQ(test::leggi(dir.file("err")), "");
        return test::leggi(a);
    };
    const std::string disegno = converti(svg, png);
    const std::string bianco = converti(dir.file("bianco.svg"), dir.file("bianco.png"));
    // The signature, the length and type of the first chunk, and width and height take 8 + 8 + 8
    // bytes, so both sizes can be read without running past the end.
    ASSERT_GE(disegno.size(), 24u);
    EXPECT_EQ(disegno.substr(1, 3), "PNG");
    // Width and height of the PNG, big-endian at bytes 16 and 20.
    auto intero = [&](size_t i) {
        uint32_t v = 0;
        // The first byte ends up highest: 00 00 04 B0 gives 1200. The cast keeps bytes above 127
        // from being sign-extended and filling the upper bits.
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(disegno[i + k]);
        return v;
    };
    EXPECT_EQ(std::to_string(intero(16)), w);
    EXPECT_EQ(std::to_string(intero(20)), h);
    // A blank page compresses to very little, so a file ten times larger shows that the converter
    // really drew the content.
    EXPECT_GT(disegno.size(), 10 * bianco.size());
}

}  // namespace
}  // namespace binario
