#include "content/starter_scenario.h"

#include <array>

namespace binario {

namespace {

// The header above "[generale]" is skipped by the reader, so it may say anything.
// Below it, a line is a comment when it holds a "-" and no comma: the reader skips
// such an item (up to two in a row among the records, ten in the general section),
// so one comment line stands above each record.
constexpr std::array linea = std::to_array<std::string_view>({
    "Starter line of 'binario new': 6 km, written to be edited.",
    "Comments: a line that holds a '-' and no comma is skipped by the reader; one such line",
    "may stand above each record (at most two in a row; ten in the general section).",
    "Chainages are metres from the start of the line; keep them multiples of 50.",
    "Everything above the line that opens the general section is skipped.",
    "[generale]",
    "-- lunghezza percorso: the line's length in metres",
    "lunghezza percorso,    6000",
    "-- progressiva chilometrica uno: a kilometre-post reference (chainage; value; 1 adds 100)",
    "progressiva chilometrica uno,    0,    0,    0",
    "-- progressiva chilometrica due: the second reference (all zero: none)",
    "progressiva chilometrica due,    0,    0,    0",
    "-- progressiva chilometrica tre: the third reference (all zero: none)",
    "progressiva chilometrica tre,    0,    0,    0",
    "-- sfondo uno: scenery setting one (passed on to the simulator)",
    "sfondo uno,    1",
    "-- sfondo due: scenery setting two (a chainage)",
    "sfondo due,    2000",
    "-- sfondo tre: scenery setting three (a chainage)",
    "sfondo tre,    4000",
    "-- ripetizione segnali 4 codici: cab-signal repetition from; to (0 and 0: none)",
    "ripetizione segnali 4 codici,    0    ,0",
    "[curve]",
    "-- curvad3: a right curve of degree 3 (curvas: left; degree 1 to 6): start; length in m",
    "curvad3,  1500,  300",
    "[pendenze]",
    "-- pendenza: chainage from which the gradient holds; gradient in per mille (+ rises)",
    "pendenza,  0,   0",
    "-- pendenza: from 2500 m the line climbs at 30 per mille to the end",
    "pendenza,  2500,   30",
    "[montagne]",
    "-- montagna: a tunnel from chainage; to chainage; type (1)",
    "montagna,   3500,  3900,  1",
    "[cartelli]",
    "-- indicatori_vmax: speed boards at chainage; left speeds a b c; stripes; right the same",
    "indicatori_vmax,  2950,  40,  40,  40,  0,  ,  ,  ,  0",
    "[indicazioni]",
    "-- cartello_indicatore: a direction board at chainage; its text (two lines in brackets)",
    "cartello_indicatore,  1000,   (P.L.     )(via Roma)",
    "[fine]",
});

constexpr std::array treno = std::to_array<std::string_view>({
    "Starter train of 'binario new' on Valle_Monte: three stations in 14 minutes.",
    "Comments: a line that holds a '-' and no comma is skipped by the reader; one such line",
    "may stand above each record (at most two in a row).",
    "Everything above the line that opens the general section is skipped.",
    "[generale]",
    "-- numero vetture: number of cars",
    "numero vetture,    2",
    "-- percentuale massa frenata: braked-mass percentage of the train",
    "percentuale massa frenata,    80",
    "-- sabbia: sand supply",
    "sabbia,    200",
    "-- orologio: clock when the run starts: hours minutes seconds",
    "orologio,    7  58  0",
    "[aderenze]",
    "-- aderenza: chainage from which it holds; adhesion in percent",
    "aderenza,   0,    100",
    "[vel_limite]",
    "-- velocita: chainage from which the limit holds; limit in km/h (steps of 5)",
    "velocita,   0,    50",
    "-- velocita: from 2500 m the limit is 40 km/h to the end",
    "velocita,   2500,    40",
    "[stazioni]",
    "-- stazione: chainage; type; platform m; flags 3; group 3; group 3; stop s; h; min; s; name",
    "stazione,       0,  7,  200,  1, 0, 0,  1,1,0,  2,1,1,    1,   8, 0, 0, VALLE",
    "-- stazione: type 12 centres the platform; 30 s stop; departs 8.07",
    "stazione,    3000, 12,  200,  0, 0, 0,  1,1,0,  4,1,1,   30,   8, 7, 0, MOLINO",
    "-- stazione: the terminus (type 6); no stop time; arrives 8.14",
    "stazione,    5800,  6,  200,  1, 0, 0,  1,1,0,  2,1,1,    0,   8,14, 0, MONTE",
    "[rallentamenti]",
    "-- rallentamento: start x; speed v; length l; f_tt (1: whole train); f_ta; d_v",
    "rallentamento,    4500,    20,  100, 1,  1,  20",
    "[segnali]",
    "-- segnale: posizione; sx; s1; s2; s3; rapp; dx; d1; d2; d3; tempo",
    "segnale,    5300,   1, 3, 1,  0, 0,    0,  0,0,0, 0",
    "[codici]",
    "-- abbattimento: a code mark at chainage; value (0: without value)",
    "abbattimento,    1500,    0",
    "[fine]",
});

}  // namespace

std::span<const std::string_view> righe_linea_iniziale() {
    return linea;
}

std::span<const std::string_view> righe_treno_iniziale() {
    return treno;
}

}  // namespace binario
