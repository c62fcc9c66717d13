// The order in which the Tab key walks a window: the order a reader meets its controls.
#pragma once

class QWidget;

namespace Varnex::Branch {

// Puts every widget of `window` that takes focus by Tab into the focus chain in the
// order of the widget tree, each widget's children in the order they were added. In the
// wizard's forms that is the order of reading: the top bar, the screen from top to bottom,
// the navigation bar. A widget made later (a new screen, a link that joins a screen) would
// otherwise come last. Called whenever such a widget joins.
void FocusInReadingOrder(QWidget* window);

}  // namespace Varnex::Branch
