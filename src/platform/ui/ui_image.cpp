/*
 * Registers the image type: the rectangle's fields plus a colour and an image name.
 */
#include "platform/ui/ui_image.h"

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(UIImage) {
  return std::move(
      describe<UIImage>("UIImage").base<UIRect>().field("colour", &UIImage::colour).field("image", &UIImage::image));
}

}  // namespace heist
