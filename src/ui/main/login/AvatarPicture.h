#pragma once
// The user's picture in the avatar frame of the header and the account
// window.

#include <QPixmap>
#include <QSize>

namespace zefo {

// The picture scaled to size and cut to the rounded outline of the frame
// ("avatar_mask") drawn over it, so that square corners never stand out of
// the frame. Null for a null picture or an empty size.
[[nodiscard]] QPixmap RoundedAvatar(const QPixmap& picture, const QSize& size);

}  // namespace zefo
