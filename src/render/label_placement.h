// Keeping labels apart: each label's box is estimated from its type size and its
// number of characters, and a label goes to the first of its candidate places
// whose box touches no box already taken; a label with no free place is left out
// (its mark keeps its title, so a viewer still shows it on hover).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace binario {

// The width of a character, as a share of the type size. Sans-serif type averages
// about 0.55 em over mixed text; digits and capitals run wider, and bold wider
// still, so the estimate takes the wide end: the boxes may be a little generous,
// never short.
constexpr double em_carattere = 0.62;
constexpr double em_carattere_grassetto = 0.72;

// The estimated width in pixels of `caratteri` characters of type `corpo` px.
double larghezza_testo(size_t caratteri, double corpo, bool grassetto = false);

// An axis-aligned box on the page.
struct riquadro {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Boxes closer than `margine` px count as touching.
    bool tocca(const riquadro& r, double margine = 2.0) const {
        return x0 < r.x1 + margine && r.x0 < x1 + margine && y0 < r.y1 + margine &&
               r.y0 < y1 + margine;
    }
};

// The box of a text drawn at (x, y) on its baseline, with the SVG text-anchor
// "start", "middle" or "end": it reaches 0.8 em above the baseline and 0.25 em
// below (the descenders).
riquadro riquadro_testo(double x, double y, size_t caratteri, double corpo, bool grassetto,
                        const char* ancora);

// The boxes taken so far on one page.
class posatore {
  public:
    bool libero(const riquadro& r) const;
    void occupa(const riquadro& r) { occupati_.push_back(r); }
    // The index of the first free candidate, which is then taken; nullopt when
    // every candidate touches a box already taken.
    std::optional<size_t> posa(std::span<const riquadro> candidati);

  private:
    std::vector<riquadro> occupati_;
};

}  // namespace binario
