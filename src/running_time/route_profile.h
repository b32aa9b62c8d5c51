// What a run needs of a compiled scenario, read from its cells, table and plan,
// so that it works alike on description files compiled in memory and on a
// compiled set read back: the speed limit with the slowdowns, the gradient and
// the curvature per metre of line, the stations with their timetable, and the
// train's braked mass and cars.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/track_model.h"
#include "running_time/run_calculation.h"

namespace binario {

// A station of the timetable, a row of the table.
struct fermata {
    int riga = 0;               // its row in the table
    std::string nome;           // Windows-1252, as in the table
    int32_t progressiva = 0;    // where the train stops
    int32_t sosta = 0;          // seconds it stands
    int32_t partenza = 0;       // departure, seconds since midnight; arrival = this - sosta
    int32_t riga_sorgente = 0;  // line of its record in the train file; 0 when unknown
};

// The curvature of each metre of line, 1 / radius in 1/m, from the turn of the
// heading between the metre before and the metre after. Computed from the plan
// for the metres a section asks for, as it is read once: held whole for a
// million metres it would take 4 MB. It reads the plan it was made with, which
// must outlive it.
class curvatura_metrica {
  public:
    curvatura_metrica() = default;
    // `metri` metres of line; without a plan (nullptr or empty), all straight.
    curvatura_metrica(const planimetria_metrica* piano, int64_t metri);
    int64_t metri() const { return metri_; }
    bool dal_piano() const { return piano_ != nullptr; }
    // The curvature of the metres da to a - 1 into fuori[0] to fuori[a - da - 1]:
    // 0 on straight track, off the line, and where the plan has no points.
    void copia(int64_t da, int64_t a, float* fuori) const;

  private:
    const planimetria_metrica* piano_ = nullptr;
    int64_t metri_ = 0;
};

struct percorso_marcia {
    // One value per cell (cell k: chainage 50 k to 50 k + 50), as the cells hold
    // them; slowdowns start and end on cell bounds too.
    std::vector<double> limite_kmh;  // the train's limit, lowered by the slowdowns; 0: none
    std::vector<float> pendenza;     // per mille, positive when the chainage climbs
    // One value per metre of the cell array, read from the plan the route was
    // made with (which must outlive it): 0 on straight track or without a plan.
    curvatura_metrica curvatura;
    bool con_piano = false;        // a plan gives the curvature
    std::vector<fermata> fermate;  // in the table's order
    int32_t massa_frenata = 0;     // braked-mass percentage
    int32_t vetture = 0;           // number of cars

    int64_t metri() const { return curvatura.metri(); }
    // The limit of the metre from `metro` to metre + 1 (inside 0 to metri()).
    double limite_kmh_a(int64_t metro) const {
        return limite_kmh[static_cast<size_t>(metro / metri_cella)];
    }
};

// Reads the route from a compiled scenario. `righe` gives the line of each
// table row's record in the train file, where known (a compile in memory). The
// route reads the curvature from `piano` as its sections ask for it: the plan
// must outlive the route.
percorso_marcia percorso_da_scenario(const std::vector<cella>& celle,
                                     const std::array<voce, numero_voci>& tabella,
                                     const planimetria_metrica& piano,
                                     const std::array<int32_t, numero_voci>* righe = nullptr);

// The section from chainage `da` to chainage `a` along the direction of travel
// (downward when a < da, with the gradient's sign turned), with the curves'
// equivalent gradient k / R and, with `coda` > 0, the limit held over the train's
// length `coda` in metres.
tratto_marcia tratto_da_percorso(const percorso_marcia& p, int32_t da, int32_t a,
                                 double coefficiente_curve, int32_t coda);

// What building a section needs besides the section itself, kept by a caller
// that builds one section after another so that each uses the memory of the one
// before: fresh memory for every section of a long line costs the kernel more
// page faults than the sections cost the processor.
struct appoggio_tratto {
    std::vector<float> curve;
    std::vector<size_t> finestra;
};

// The same into `t`, whose memory it uses again, as that of `appoggio`.
void tratto_da_percorso(const percorso_marcia& p, int32_t da, int32_t a, double coefficiente_curve,
                        int32_t coda, tratto_marcia& t, appoggio_tratto& appoggio);

}  // namespace binario
