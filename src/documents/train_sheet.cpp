/*
 * Gives the built-in train sheet as fixed text, either as a view of its lines or written to a
 * file. The table righe sets typed-in rows between the frame pieces taken from document_layouts.h,
 * and no code here checks that the two line up. A typed timetable row must therefore come to the
 * same 83 characters as riga_bianca: 2 for the opening blank and bar, 74 for the seven columns and
 * 7 for their closing bars. A time, chainage or speed is changed by hand in its row.
 */
#include "documents/train_sheet.h"

#include <array>

#include "common/file_names.h"
#include "common/text_file_writer.h"
#include "documents/document_layouts.h"

namespace binario {

namespace {

using scheda::riga_bianca;
using scheda::riga_regola;

// The sheet of train "A 1": heading box, classification and braked mass, then the
// timetable table. Every blank is part of the text; line 8 ends in seven blanks.
constexpr std::array<std::string_view, 53> righe = {
    "",
    scheda::testata_sopra,
    scheda::testata_titolo,
    " |   TRENO n. 1      |                   da: LAVENA F.S.           |    V=75 B    |",
    " |___________________|                    a: TORRE ALTA            |     75%      |",
    scheda::testata_chiusura_lato,
    scheda::riquadri_sopra,
    scheda::riquadri_titoli,
    " |       Accelerato  |              |      240 T        |",
    scheda::riquadri_sotto,
    "",
    scheda::tabella_sopra,
    scheda::tabella_titoli_1,
    scheda::tabella_titoli_2,
    riga_regola,
    riga_bianca,
    " | 30  | 30  |   0+000  |     | LAVENA F.S.                |         7.15   |     |",
    riga_bianca,
    " | 75  | 70  |   0+551  |     |                            |                |     |",
    riga_bianca,
    " |     |     |   1+200  |     | LAVENA MARINA              |  7.18 / 7.19   |     |",
    riga_bianca,
    " |     |     |  10+200  |     | CORIANO CERASOLO           | 7.29.30 / 7.30 |  2' |",
    riga_bianca,
    " |     |     |  11+125  |     | Confine di Stato           |      7.31.30   |     |",
    riga_bianca,
    " | 70  | 65  |  12+650  |     |                            |                |     |",
    riga_bianca,
    " |     |     |  13+900  |     | DOGANA                     |  7.35 / 7.36   |     |",
    riga_bianca,
    " |     |     |  17+000  |     | SERRAVALLE                 |  7.41 / 7.42   |     |",
    riga_bianca,
    " |     |     |  22+400  |     | DOMAGNANO MONTELUPO        | 7.53 / 7.53.30 |     |",
    riga_bianca,
    " |     |     |  25+000  |     | VALDRAGONE                 | 7.59 / 7.59.30 |     |",
    riga_bianca,
    " | 65  | 60  |  26+400  |     | Imbocco gall. Calintuffo   |                |     |",
    riga_bianca,
    " |     |     |  28+300  |     | BORGO MAGGIORE             |  8.06 / 8.07   |     |",
    riga_bianca,
    " |     | 30  |  31+100  |     | Segn. prot. Torre Alta     |                |     |",
    riga_bianca,
    " | 30  |     |  31+900  |     | Dev. I.                    |                |     |",
    riga_bianca,
    " |     |     |  32+200  |     | TORRE ALTA                 |  8.15          |     |",
    riga_bianca,
    riga_bianca,
    riga_bianca,
    riga_regola,
    "",
    "",
    "",
    fine_del_file,
};

}  // namespace

// The view runs up to and including the end marker in entry 53 and refers to constant data, so it
// can be kept without copying the lines.
std::span<const std::string_view> righe_scheda() {
    return righe;
}

// Both linea and treno serve the file name alone: the sheet reads "TRENO n. 1", from LAVENA F.S.
// to TORRE ALTA, for whatever code is passed. An exception from the calls below goes through to
// the caller.
void dati_scheda(const std::string& cartella, const std::string& linea, const std::string& treno) {
    scrivi_file_testo(percorso_in(cartella, nome_file_scheda(linea, treno)), righe);
}

}  // namespace binario
