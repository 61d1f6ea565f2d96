#include "app/autoplay.h"

namespace heist {

std::unique_ptr<Autoplay> makeAutoplay(Services& services, std::ostream& report) {
  // No player yet: the run goes on with only the scripted input, if any.
  return std::make_unique<Autoplay>();
}

}  // namespace heist
