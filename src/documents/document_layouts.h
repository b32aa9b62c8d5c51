// The fixed lines of the driver's documents, written once: the built-in documents
// list them, and the documents computed from a scenario build around them.
#pragma once

#include <string_view>

namespace binario {

// ---- Train sheet -----------------------------------------------------------------

// The timetable table: 83 characters, seven columns of 5, 5, 10, 5, 28, 16 and 5
// characters after " |", each closed by "|".
namespace scheda {
constexpr std::string_view riga_bianca =
    " |     |     |          |     |                            |                |     |";
constexpr std::string_view riga_regola =
    " |_____|_____|__________|_____|____________________________|________________|_____|";
constexpr std::string_view tabella_sopra =
    "  ________________________________________________________________________________";
constexpr std::string_view tabella_titoli_1 =
    " | Vel.| Vel.| Progr Km |  No |   Localita' di  Servizio   |     Orario     | Rec |";
constexpr std::string_view tabella_titoli_2 =
    " | Lim.|Marc.|          |  Rs |                            |                |     |";

// The heading box ("SCHEDA", the train, origin and destination) with the side box
// on its right: widths 19, 45 and 14 between the bars.
constexpr std::string_view testata_sopra =
    "  ___________________                                               ______________";
constexpr std::string_view testata_titolo =
    " |                   |                    SCHEDA                   |              |";
constexpr std::string_view testata_chiusura_lato =
    "                                                                   |______________|";
// The two boxes "CLASSIFICAZIONE" and "MASSA BLOCCATA", 19 wide each.
constexpr std::string_view riquadri_sopra =
    "  ___________________                ___________________";
constexpr std::string_view riquadri_titoli =
    " |  CLASSIFICAZIONE  |              |  MASSA BLOCCATA   |       ";
constexpr std::string_view riquadri_sotto =
    " |___________________|              |___________________|";

constexpr int larghezza_treno = 19;
constexpr int larghezza_stazioni = 45;
constexpr int larghezza_lato = 14;
constexpr int larghezza_riquadro = 19;
constexpr int larghezza_velocita = 5;
constexpr int larghezza_progressiva = 10;
constexpr int larghezza_localita = 28;
constexpr int larghezza_orario = 16;
}  // namespace scheda

// ---- Slowdown order ---------------------------------------------------------------

// The table: 82 characters, six columns of 3, 28, 12, 10, 9 and 12 characters after
// " |", each closed by "|". A page holds 26 rows: a blank one, then 25 slowdowns.
namespace ordine {
constexpr std::string_view modulo = "                             Modulo M. 3";
constexpr std::string_view titolo = "                           ORDINE DI RALLENTAMENTO";
constexpr std::string_view regola_titolo =
    " ________________________________________________________________________________";
constexpr std::string_view tabella_sopra =
    "  _______________________________________________________________________________";
constexpr std::string_view tabella_titoli_1 =
    " |   |                            |Inizio dopo |          |         |            |";
constexpr std::string_view tabella_titoli_2 =
    " | N.|      FRA LE STAZIONI       | il cippo   | Velocita'|Lunghezza|Prescrizioni|";
constexpr std::string_view tabella_titoli_3 =
    " |   |   (o nelle Stazioni di)    |chilometrico|          |   metri | specifiche |";
constexpr std::string_view riga_regola =
    " |___|____________________________|____________|__________|_________|____________|";
constexpr std::string_view riga_bianca =
    " |   |                            |            |          |         |            |";
constexpr std::string_view legenda_titolo = "              Prescrizioni specifiche";
constexpr std::string_view legenda_a =
    " A - Da rispettare con tutto il treno (per i treni viaggiatori)";
constexpr std::string_view ultima_riga = "  ";
// The prescription column for a slowdown to be observed with the whole train.
constexpr std::string_view prescrizione_a = " - A -      ";

constexpr int righe_per_pagina = 25;
constexpr int larghezza_numero = 3;
constexpr int larghezza_stazioni = 28;
constexpr int larghezza_cippo = 12;
constexpr int larghezza_velocita = 10;
constexpr int larghezza_lunghezza = 9;
constexpr int larghezza_prescrizione = 12;
}  // namespace ordine

}  // namespace binario
