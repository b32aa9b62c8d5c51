#include "view/view_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/text_file_writer.h"
#include "compiler/compile_driver.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "view/page_data.h"

namespace binario {
namespace {

sorgente in_memoria(const std::string& nome, const std::string& testo) {
    sorgente s;
    s.stato_file = sorgente::stato::letto;
    s.nome = nome;
    s.testo = testo;
    return s;
}

struct incorporato {
    modello m;
    std::string linea = componi_righe(righe_linea()), treno = componi_righe(righe_treno());
    incorporato() {
        m.linea = "Lavena_Torre Alta";
        m.treno = "A 1";
        compila_modello(m, 1, in_memoria("line.txt", linea), in_memoria("train.txt", treno));
    }
    ingresso_pagina da_sorgenti() const {
        return {{m.celle, m.tabella, m.planimetria},
                &m.provenienza,
                {{m.nomi_file[1], linea}, {m.nomi_file[2], treno}},
                {}};
    }
};

const nlohmann::json* primo(const nlohmann::json& marks, const std::string& k) {
    for (const nlohmann::json& m : marks)
        if (m["k"] == k) return &m;
    return nullptr;
}

TEST(ViewPage, MarksCarryTheirRecordAndTheCellTheyWrote) {
    const incorporato s;
    const nlohmann::json d = dati_pagina(s.da_sorgenti());
    const nlohmann::json* segnale = primo(d["marks"], "signal");
    ASSERT_NE(segnale, nullptr);
    const int64_t p = (*segnale)["ch"];
    // The record: its file and line, its fields in the field guide's words.
    const nlohmann::json& r = d["records"][(*segnale)["rec"].get<size_t>()];
    EXPECT_EQ(r["file"], "train.txt");
    EXPECT_EQ(r["what"], "a signal");
    ASSERT_FALSE(r["fields"].empty());
    EXPECT_EQ(r["fields"][0][0], "posizione");
    EXPECT_EQ(r["fields"][0][1], p);
    const std::string riga = r["text"];
    EXPECT_EQ(riga.rfind("segnale", 0), 0u) << riga;
    // The line is the record's own line of the train file.
    size_t n = 1;
    for (size_t i = 0; i < s.treno.size() && s.treno.compare(i, riga.size(), riga) != 0; ++i)
        n += s.treno[i] == '\n';
    EXPECT_EQ(r["line"], n);
    // The cell: the one the signal's event went to, field by field.
    const int64_t c = (*segnale)["cell"];
    EXPECT_EQ(c, p / 50 + 1);
    EXPECT_EQ(d["cells"][std::to_string(c)][0], 1);  // evento: signal
    EXPECT_EQ(d["cellFields"][0], "evento");
    // After the fields, what they mean by the format's rules, so the page decodes nothing.
    const nlohmann::json& campi = d["cells"][std::to_string(c)];
    const size_t n_campi = d["cellFields"].size();
    ASSERT_EQ(campi.size(), n_campi + d["cellMeanings"].size());
    const nlohmann::json& nomi = d["cellMeanings"];
    EXPECT_EQ(nomi, nlohmann::json({"eventsAt", "profileFrom", "speedKmh", "gradientPerMille"}));
    EXPECT_EQ(campi[n_campi], p);           // the signal's own chainage
    EXPECT_EQ(campi[n_campi + 1], p + 50);  // its cell's profile starts 50 m on
    // Speed and gradient as the profiles' steps give them where the cell's profile holds.
    auto al = [&](const char* profilo, int64_t dove) {
        for (const nlohmann::json& g : d[profilo])
            if (g[0].get<int64_t>() <= dove && dove < g[1].get<int64_t>()) return g[2];
        return nlohmann::json();
    };
    EXPECT_EQ(campi[n_campi + 2], al("limits", p + 50));
    EXPECT_EQ(campi[n_campi + 3], al("gradients", p + 50));

    // A station names its table row, which the page shows decoded.
    const nlohmann::json* stazione = primo(d["marks"], "station");
    ASSERT_NE(stazione, nullptr);
    EXPECT_EQ(d["rows"][std::to_string((*stazione)["row"].get<int>())]["testo"], "LAVENA F.S.");
    EXPECT_EQ(d["records"][(*stazione)["rec"].get<size_t>()]["what"], "a station");
}

TEST(ViewPage, FromCompiledFilesAloneMarksShowTheirCells) {
    const incorporato s;
    const nlohmann::json d =
        dati_pagina({{s.m.celle, s.m.tabella, s.m.planimetria}, nullptr, {}, {}});
    EXPECT_TRUE(d["records"].empty());
    EXPECT_TRUE(d["sources"].empty());
    // Every mark but the stations of type 28, which write no mark in the cells,
    // has its cell.
    for (const nlohmann::json& m : d["marks"]) {
        EXPECT_FALSE(m.contains("rec"));
        const bool senza_marca =
            m["k"] == "station" && s.m.tabella[m["row"].get<size_t>()].genere == 28;
        EXPECT_EQ(m.contains("cell"), !senza_marca) << m.dump();
    }
    // The same picture as from the sources, records aside.
    nlohmann::json da_sorgenti = dati_pagina(s.da_sorgenti());
    for (nlohmann::json& m : da_sorgenti["marks"]) m.erase("rec");
    EXPECT_EQ(d["marks"], da_sorgenti["marks"]);
    EXPECT_EQ(d["plan"], da_sorgenti["plan"]);
    // The estimated run too, a run of (chainage, km/h) per section.
    ASSERT_EQ(d["estimated"].size(), da_sorgenti["estimated"].size());
    EXPECT_EQ(d["estimated"], da_sorgenti["estimated"]);
    EXPECT_FALSE(d["estimated"].empty());
    for (const nlohmann::json& t : d["estimated"]) EXPECT_EQ(t.size() % 2, 0u);
}

TEST(ViewPage, PageIsSelfContainedAndItsDataCannotCloseTheScript) {
    nlohmann::json dati = {{"line", "</script><script>alert(1)</script>"}, {"n", 1}};
    const std::string pagina = pagina_html(dati);
    // Two script elements (data and code), each closed once.
    size_t chiusure = 0;
    for (size_t p = pagina.find("</script>"); p != std::string::npos;
         p = pagina.find("</script>", p + 1))
        ++chiusure;
    EXPECT_EQ(chiusure, 2u);
    // (url(#id) names an element of the page itself.)
    for (const char* esterno : {"src=", "href=", "url(h", "url(/", "@import", "http:", "https:"})
        EXPECT_EQ(pagina.find(esterno), std::string::npos) << esterno;
    // The data reads back as written.
    const std::string apre = "id=\"binario-data\">";
    const size_t a = pagina.find(apre) + apre.size();
    const size_t b = pagina.find("</script>", a);
    EXPECT_EQ(nlohmann::json::parse(pagina.substr(a, b - a)), dati);
}

}  // namespace
}  // namespace binario
