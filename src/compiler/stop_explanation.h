// Why the code-stamping step stopped the run (errors 1250 and 1251), told in the
// words of the model it found and placed at the record that caused it.
#pragma once

#include <cstdint>

#include "model/track_model.h"

namespace binario {

// The stop as a diagnostic: its number, why, and the file and line of the record
// whose event fell into cell 1 when the model knows it. Not added to the model's
// diagnostics: the compile service reports it apart, after them.
diagnostica spiega_arresto(const modello& m, int32_t numero);

}  // namespace binario
