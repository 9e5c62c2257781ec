// What the terminal display shows of a window: where the window's pixels go in
// the terminal's character cells, and the encoder that turns them into the
// terminal's output (coloured symbols, sixels or kitty images).
#pragma once

// (chafa's headers bring glib's macros, so only the encoder's own file sees them.)
#include <cstdint>
#include <memory>
#include <string>

namespace plat::display::terminal {

// How pictures reach the terminal.
enum class Graphics { Symbols, Sixels, Kitty };

// What the terminal described by `envp` (TERM, COLORTERM, the terminal's own
// variables) shows best, as chafa's terminal database knows it.
// TULO_TERMINAL_GRAPHICS (symbols, sixels, kitty) decides instead when set.
Graphics DetectGraphics(char** envp);

// The cells a window takes, from the top-left cell of the terminal: its own
// size in cells (one cell is cellW x cellH pixels) when that fits, otherwise
// scaled down to fit, keeping the window's proportions.
struct Layout {
    int cols = 0;
    int rows = 0;
    int width = 0;  // the window's size in pixels
    int height = 0;
};

Layout FitWindow(int width, int height, int termCols, int termRows, int cellW, int cellH);

// The window point under cell (col, row), counted from 0: the cell's centre
// taken back through the scaling. May lie outside the window.
struct WindowPoint {
    int x;
    int y;
};
WindowPoint CellToWindow(const Layout& layout, int col, int row);

// Turns a window's pixels into terminal output. Not thread-safe: one encoder
// per thread that paints.
class FrameEncoder {
  public:
    // `envp` describes the terminal (null: one of 24-bit colour).
    FrameEncoder(Graphics graphics, char** envp);
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // The output drawing `pixels` (width x height of 0xAARRGGBB, alpha 0xFF,
    // `stride` pixels per row) over the cells of `layout`, from the cursor's
    // place; rows end with "\r\n" but the last.
    const std::string& Encode(const std::uint32_t* pixels, int stride, const Layout& layout, int cellW, int cellH);

    Graphics graphics() const { return graphics_; }

  private:
    struct Chafa;
    Graphics graphics_;
    std::unique_ptr<Chafa> chafa_;
    std::string out_;
};

}  // namespace plat::display::terminal
