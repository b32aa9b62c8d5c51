#include "documents/slowdown_order.h"

#include <array>

#include "common/file_names.h"
#include "common/text_file_writer.h"
#include "documents/document_layouts.h"

namespace binario {

namespace {

using ordine::riga_bianca;
using ordine::riga_regola;

// The order "Modulo M. 3" with its single slowdown, followed by 24 empty rows and
// the key of the prescriptions. The train is named "A1" whatever its code; the last
// line is two blanks.
constexpr std::array<std::string_view, 44> righe = {
    ordine::modulo,
    ordine::titolo,
    ordine::regola_titolo,
    "  Linea  LAVENA-TORRE ALTA",
    "",
    "  Si ordina al macchinista del treno A1  di effettuare i seguenti rallentamenti:",
    ordine::tabella_sopra,
    ordine::tabella_titoli_1,
    ordine::tabella_titoli_2,
    ordine::tabella_titoli_3,
    riga_regola,
    riga_bianca,
    " | 1 |   VALDRAGONE - BORGO MAGG. |    25+500  |   15     |   100   | - A -      |",
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_regola,
    "",
    ordine::legenda_titolo,
    ordine::legenda_a,
    "",
    ordine::ultima_riga,
    fine_del_file,
};

}  // namespace

std::span<const std::string_view> righe_rallentamenti() {
    return righe;
}

void dati_rallentamenti(const std::string& cartella, const std::string& linea,
                        const std::string& treno) {
    scrivi_file_testo(percorso_in(cartella, nome_file_rallentamenti(linea, treno)), righe);
}

}  // namespace binario
