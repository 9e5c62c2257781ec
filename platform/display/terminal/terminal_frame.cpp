// Placing a window in the terminal's cells and encoding its pixels with chafa.
//
// Symbols: every cell is a block symbol with a foreground and a background
// colour in 24-bit colour where the terminal has it. Colours are taken from the
// cell's own pixels (the median, not an average) and nothing is dithered or
// adjusted, so a cell of one palette colour shows exactly that colour. Sixels
// and kitty images carry the pixels themselves, scaled to the cells.
#include "display/terminal/terminal_frame.h"

#include <chafa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat::display::terminal {

Layout FitWindow(int width, int height, int termCols, int termRows, int cellW, int cellH) {
    Layout layout;
    layout.width = std::max(width, 1);
    layout.height = std::max(height, 1);
    termCols = std::max(termCols, 1);
    termRows = std::max(termRows, 1);
    cellW = std::max(cellW, 1);
    cellH = std::max(cellH, 1);
    const int naturalCols = (layout.width + cellW - 1) / cellW;
    const int naturalRows = (layout.height + cellH - 1) / cellH;
    if (naturalCols <= termCols && naturalRows <= termRows) {
        layout.cols = naturalCols;
        layout.rows = naturalRows;
        return layout;
    }
    const double scale = std::min(static_cast<double>(termCols) * cellW / layout.width,
                                  static_cast<double>(termRows) * cellH / layout.height);
    layout.cols = std::clamp(static_cast<int>(std::lround(layout.width * scale / cellW)), 1, termCols);
    layout.rows = std::clamp(static_cast<int>(std::lround(layout.height * scale / cellH)), 1, termRows);
    return layout;
}

WindowPoint CellToWindow(const Layout& layout, int col, int row) {
    if (layout.cols <= 0 || layout.rows <= 0) return WindowPoint{0, 0};
    const auto x = static_cast<int>(std::floor((col + 0.5) * layout.width / layout.cols));
    const auto y = static_cast<int>(std::floor((row + 0.5) * layout.height / layout.rows));
    return WindowPoint{x, y};
}

namespace {

const char* Find(char** envp, const char* name) {
    const std::size_t length = std::strlen(name);
    for (char** e = envp; e && *e; ++e) {
        if (std::strncmp(*e, name, length) == 0 && (*e)[length] == '=') return *e + length + 1;
    }
    return nullptr;
}

ChafaTermInfo* Detect(char** envp) {
    if (envp) return chafa_term_db_detect(chafa_term_db_get_default(), envp);
    // A terminal of 24-bit colour, as most are.
    gchar* env[] = {const_cast<gchar*>("TERM=xterm-256color"), const_cast<gchar*>("COLORTERM=truecolor"), nullptr};
    return chafa_term_db_detect(chafa_term_db_get_default(), env);
}

}  // namespace

Graphics DetectGraphics(char** envp) {
    if (const char* forced = Find(envp, "TULO_TERMINAL_GRAPHICS"); forced && *forced) {
        if (std::strcmp(forced, "sixels") == 0) return Graphics::Sixels;
        if (std::strcmp(forced, "kitty") == 0) return Graphics::Kitty;
        return Graphics::Symbols;
    }
    // A multiplexer passes pictures on only when asked in its own way: symbols there.
    if (const char* tmux = Find(envp, "TMUX"); tmux && *tmux) return Graphics::Symbols;
    if (const char* term = Find(envp, "TERM"); term && std::strncmp(term, "screen", 6) == 0) return Graphics::Symbols;
    ChafaTermInfo* info = Detect(envp);
    Graphics graphics = Graphics::Symbols;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        graphics = Graphics::Kitty;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        graphics = Graphics::Sixels;
    }
    chafa_term_info_unref(info);
    return graphics;
}

struct FrameEncoder::Chafa {
    ChafaTermInfo* info = nullptr;
    ChafaCanvasConfig* config = nullptr;
    ChafaCanvas* canvas = nullptr;
    int cols = 0, rows = 0, cellW = 0, cellH = 0;  // the canvas's
    std::vector<std::uint32_t> scaled;
    std::vector<int> columns;  // the source column of each scaled one
};

FrameEncoder::FrameEncoder(Graphics graphics, char** envp) : graphics_(graphics), chafa_(std::make_unique<Chafa>()) {
    ChafaTermInfo* info = chafa_->info = Detect(envp);
    ChafaCanvasConfig* config = chafa_->config = chafa_canvas_config_new();
    ChafaCanvasMode mode = CHAFA_CANVAS_MODE_TRUECOLOR;
    if (!chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
        mode = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256) ? CHAFA_CANVAS_MODE_INDEXED_256
                                                                                 : CHAFA_CANVAS_MODE_INDEXED_16;
    }
    chafa_canvas_config_set_canvas_mode(config, mode);
    // Pictures asked for by name work where the database does not know the
    // terminal: its missing sequences come from chafa's defaults.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    chafa_term_info_supplement(info, fallback);
    chafa_term_info_unref(fallback);
    chafa_canvas_config_set_pixel_mode(config, graphics == Graphics::Sixels  ? CHAFA_PIXEL_MODE_SIXELS
                                               : graphics == Graphics::Kitty ? CHAFA_PIXEL_MODE_KITTY
                                                                             : CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    // Every cell is written each time: skipping cells would leave the last frame's.
    chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                                       CHAFA_SYMBOL_TAG_BLOCK));
    chafa_symbol_map_remove_by_tags(symbols, CHAFA_SYMBOL_TAG_WIDE);
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
}

FrameEncoder::~FrameEncoder() {
    if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
    chafa_canvas_config_unref(chafa_->config);
    chafa_term_info_unref(chafa_->info);
}

const std::string& FrameEncoder::Encode(const std::uint32_t* pixels, int stride, const Layout& layout, int cellW,
                                        int cellH) {
    out_.clear();
    if (layout.cols <= 0 || layout.rows <= 0 || layout.width <= 0 || layout.height <= 0) return out_;
    Chafa& c = *chafa_;
    if (!c.canvas || c.cols != layout.cols || c.rows != layout.rows || c.cellW != cellW || c.cellH != cellH) {
        if (c.canvas) chafa_canvas_unref(c.canvas);
        chafa_canvas_config_set_geometry(c.config, layout.cols, layout.rows);
        chafa_canvas_config_set_cell_geometry(c.config, std::max(cellW, 1), std::max(cellH, 1));
        c.canvas = chafa_canvas_new(c.config);
        c.cols = layout.cols;
        c.rows = layout.rows;
        c.cellW = cellW;
        c.cellH = cellH;
    }
    // The picture at exactly the size chafa works at (8 x 8 per symbol, the
    // cell's pixels for pictures), scaled here by nearest pixel: no colour is
    // blended, so every pixel keeps its palette colour.
    const int w = graphics_ == Graphics::Symbols ? layout.cols * CHAFA_SYMBOL_WIDTH_PIXELS : layout.cols * cellW;
    const int h = graphics_ == Graphics::Symbols ? layout.rows * CHAFA_SYMBOL_HEIGHT_PIXELS : layout.rows * cellH;
    c.scaled.resize(static_cast<std::size_t>(w) * h);
    c.columns.resize(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) c.columns[x] = static_cast<int>(static_cast<long long>(x) * layout.width / w);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* src =
            pixels + static_cast<std::size_t>(static_cast<long long>(y) * layout.height / h) * stride;
        std::uint32_t* dst = &c.scaled[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) dst[x] = src[c.columns[x]];
    }
    // 0xAARRGGBB in memory order is B, G, R, A.
    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(c.scaled.data()), w, h, w * 4);
    GString* printed = chafa_canvas_print(c.canvas, c.info);
    out_.reserve(printed->len + static_cast<std::size_t>(layout.rows));
    for (gsize i = 0; i < printed->len; ++i) {
        if (printed->str[i] == '\n') out_.push_back('\r');
        out_.push_back(printed->str[i]);
    }
    g_string_free(printed, TRUE);
    return out_;
}

}  // namespace plat::display::terminal
