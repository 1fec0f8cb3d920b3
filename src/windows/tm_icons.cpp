/*
 * Builds the icon lists of the template editor frame and of its window, each once, on first call.
 * Both lists reuse entries of the group editor's lists by position. The frame's list also adds
 * three 16-row pictures, the two arrows drawn in kBlue and the gradient in kGreen.
 */
#include "windows/tm_icons.h"

namespace {

constexpr int32_t kBlue = 0xB46414;
constexpr int32_t kGreen = 0x1E9628;

const std::vector<std::string> kArrowUp = {
    "................", ".......##.......", "......####......", ".....######.....",
    "....########....", "...###.##.###...", "..###..##..###..", ".......##.......",
    ".......##.......", ".......##.......", ".......##.......", ".......##.......",
    ".......##.......", ".......##.......", "................", "................"};
const std::vector<std::string> kArrowDown = {
    "................", "................", ".......##.......", ".......##.......",
    ".......##.......", ".......##.......", ".......##.......", ".......##.......",
    ".......##.......", "..###..##..###..", "...###.##.###...", "....########....",
    ".....######.....", "......####......", ".......##.......", "................"};
const std::vector<std::string> kGradient = {
    "................", ".##############.", ".#.#.#.#..#...#.", ".##.#.#.#...#...",
    ".#.#.#.#..#...#.", ".##.#.#.#...#...", ".#.#.#.#..#...#.", ".##.#.#.#...#...",
    ".#.#.#.#..#...#.", ".##.#.#.#...#...", ".#.#.#.#..#...#.", ".##.#.#.#...#...",
    ".#.#.#.#..#...#.", ".##############.", "................", "................"};

}  // namespace

const std::vector<icon_rows_t>& frame_tm_icons() {
  // The group editor's add, collapse, delete, expand and remove pictures serve here too.
  static const std::vector<icon_rows_t> icons = [] {
    const std::vector<icon_rows_t>& gm = frame_gm_icons();
    return std::vector<icon_rows_t>{gm[1],
                                    gm[3],
                                    gm[2],
                                    gm[6],
                                    gm[0],
                                    {kArrowUp, kBlue},
                                    {kArrowDown, kBlue},
                                    {kGradient, kGreen}};
  }();
  return icons;
}

const std::vector<icon_rows_t>& frm_tm_icons() {
  // Built on the first call and kept; every later call returns the same vector.
  static const std::vector<icon_rows_t> icons = [] {
    const std::vector<icon_rows_t>& gm = frm_gm_icons();  // import, export, add, redo, undo
    // Relative to the group list, redo and undo trade places, giving import, export, add, undo,
    // redo.
    return std::vector<icon_rows_t>{gm[0], gm[1], gm[2], gm[4], gm[3]};
  }();
  return icons;
}
