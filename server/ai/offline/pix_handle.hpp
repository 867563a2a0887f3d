#pragma once
// Owning pointer for leptonica pictures.
#include <leptonica/allheaders.h>

#include <memory>

namespace quavel::server::offline {

struct PixDestroy {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDestroy>;

} // namespace quavel::server::offline
