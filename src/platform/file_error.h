// The failure of a call to the operating system on a file or folder. It lives at
// the bottom so that the platform's own calls report it, and every layer above
// turns it into a message that names the file.
#pragma once

#include <stdexcept>
#include <string>

namespace binario {

// A failure of the platform: names the file and the operating system's reason.
class file_error : public std::runtime_error {
  public:
    file_error(const std::string& percorso, const std::string& motivo)
        : std::runtime_error(percorso + ": " + motivo), percorso_(percorso), motivo_(motivo) {}
    const std::string& percorso() const { return percorso_; }
    const std::string& motivo() const { return motivo_; }

  private:
    std::string percorso_;
    std::string motivo_;
};

}  // namespace binario
