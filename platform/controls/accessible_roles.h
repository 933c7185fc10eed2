// SPDX-License-Identifier: GPL-3.0-or-later
// The roles assistive technology is told for the containers of the windows.
#pragma once

namespace belvora::controls {

// Installs, once for the process, the roles of the containers that are not
// windows and of the windows that are:
// - a plain frame (a panel) and the page stack of a page control are layout
//   only: a filler on the Linux desktop, which screen readers pass over, and
//   a pane on Windows; never a frame, which a screen reader takes for
//   another window;
// - a top-level window of the program's own class is a window (a frame on
//   the Linux desktop), whose activation a screen reader follows;
// - a picture (Image) is an image.
void installAccessibleRoles();

} // namespace belvora::controls
