/*
 * Implements the colour-bit count helper and passes an item's warnings to its owning document,
 * dropping them when there is none.
 */
#include "gif/gif_item.h"

#include "gif/gif_exception.h"
#include "gif/gif_image.h"

namespace gif {

int BitsForColors(int count) {
  // Zero or negative counts need no bits; otherwise the loop doubles from 2, e.g. count 5 stops at
  // bits 3 because 1 << 3 = 8 >= 5.
  if (count <= 0) return 0;
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

void TGIFItem::Warning(const std::string& message) const {
  if (image_ != nullptr) image_->Warning(this, message);
}

}  // namespace gif
