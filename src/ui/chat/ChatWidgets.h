#pragma once

class QLabel;

namespace quorvi::ui {

// Sizes a word-wrapped label to hug its text, at most maxWidth wide.
void hugText(QLabel* label, int maxWidth);

} // namespace quorvi::ui
