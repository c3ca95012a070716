#pragma once

// The headless screen's layout of the views placed by constraints. It is no general solver: on each
// axis a view takes the equal constraints whose first item it is and that tie its edges, centre or
// size to a number, to its superview, to another view of the window or to a guide (the safe area, the
// readable column), and two of them fix the axis (leading and trailing edges; a bottom and a height; a centre and a
// width). An axis that its constraints leave open keeps the superview's bounds, which is where such a view ends up when
// nothing else holds it.

#include <Geometry/Geometry.h>

class UIView;

namespace platform {

// The frame of `view` in its superview's coordinates.
CGRect constraintLayoutFrame(const UIView& view);

}
