/*
 * Generates synthetic receipt photos and bank statements, each paired with the exact values used
 * to draw it, for testing a document reader. A receipt is built as a list of PrintedLine rows
 * alongside a ReceiptTruth. The rows are drawn with Pango onto a cream cairo image, laid at an
 * angle on a shaded table by onTable, then passed through photograph, which adds grain and a box
 * blur and encodes a JPEG. A statement is first drafted as a StatementDraft of paged rows, then
 * drawn page by page with drawStatementPage, either into a PDF stream or onto a 200 dpi image that
 * is photographed like a receipt. All randomness comes from the caller's mt19937, so the same seed
 * and the same order of calls give the same documents.
 */
#include "corpus_generator.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <leptonica/allheaders.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quavel::server::offline::corpus {
namespace {

// ---- small helpers ----------------------------------------------------------

struct SurfaceFree {
    // Deleters that let unique_ptr release each cairo, Pango and Leptonica object through its own
    // library's free function, so early returns and throws cannot leak them.
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct LayoutFree {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
struct FontFree {
    void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};
struct PixFree {
    // pixDestroy takes a Pix** and nulls the pointer it is given; here that is only the parameter
    // copy, so the unique_ptr's own pointer is unaffected.
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using CairoPtr = std::unique_ptr<cairo_t, CairoFree>;
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutFree>;
using FontPtr = std::unique_ptr<PangoFontDescription, FontFree>;
using PixPtr = std::unique_ptr<Pix, PixFree>;

// Both ends are inclusive; uniform(rng, 0, 4) returns one of five values. A new distribution is
// built on each call, so all state lives in rng.
int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
// Half-open range: lo can be returned, hi is not.
double uniformReal(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
template <typename T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
    // Needs a non-empty vector, since the index range is 0 to size-1.
    return from[static_cast<std::size_t>(uniform(rng, 0, static_cast<int>(from.size()) - 1))];
}

// Formats signed cents with two decimals and no grouping; -5 gives "-0.05" and 123456 gives
// "1234.56".
std::string money(std::int64_t cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(std::llabs(cents) / 100),
                  static_cast<long long>(std::llabs(cents) % 100));
    return buf;
}

// Drops the sign and adds thousands commas. For 1234567, plain is "12345.67" and whole is "12345";
// a comma goes before the digit where three digits remain, giving "12,345.67".
std::string groupedMoney(std::int64_t cents) {
    std::string plain = money(std::llabs(cents));
    std::string whole = plain.substr(0, plain.size() - 3);
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return out + plain.substr(plain.size() - 3);
}

// Zero-padded yyyy-mm-dd, the form the truth records use.
std::string iso(int y, int m, int d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

// Indexed by month - 1, so callers must pass months 1 to 12.
const std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The printed forms a receipt's date comes in.
std::string printedDate(int form, int y, int m, int d) {
    char buf[32];
    // The form cycles modulo 6. For 2024-03-07, form 0 gives "03/07/2024", form 1 gives
    // "07.03.2024", form 2 gives "Mar 7, 2024", form 3 gives "7 Mar 24", form 4 gives "2024-03-07"
    // and form 5 gives "03/07/24".
    switch (form % 6) {
    case 0: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y); break;
    case 1: std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y); break;
    case 2: std::snprintf(buf, sizeof buf, "%s %d, %04d", kMonths[static_cast<std::size_t>(m - 1)], d, y); break;
    case 3: std::snprintf(buf, sizeof buf, "%d %s %02d", d, kMonths[static_cast<std::size_t>(m - 1)], y % 100); break;
    case 4: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d); break;
    default: std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100); break;
    }
    return buf;
}

// ---- drawing text -----------------------------------------------------------

struct Pen {
    cairo_t* cr;
    FontPtr font;
};

// Lays the text out on a throwaway layout and returns its ink width in device units, which is
// pixels on an image surface and points on a PDF. It is used to centre lines.
double textWidth(cairo_t* cr, const PangoFontDescription* font, const std::string& text) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_text(layout.get(), text.c_str(), -1);
    int w, h;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    return w;
}

// y is the top of the layout, not its baseline. With alignRight above zero, x is ignored and the
// text's right edge lands at alignRight, which is how every amount column is right-aligned.
void drawText(cairo_t* cr, const PangoFontDescription* font, double x, double y, const std::string& text,
              double alignRight = 0) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_text(layout.get(), text.c_str(), -1);
    int w, h;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    cairo_move_to(cr, alignRight > 0 ? alignRight - w : x, y);
    pango_cairo_show_layout(cr, layout.get());
}

// size is in device units: pixels for receipts, points under the statement transforms. It is
// scaled by PANGO_SCALE because Pango sizes are fixed-point.
FontPtr font(const char* family, double size) {
    FontPtr f(pango_font_description_from_string(family));
    pango_font_description_set_absolute_size(f.get(), size * PANGO_SCALE);
    return f;
}

// ---- photos -------------------------------------------------------------------

// A cairo picture as a leptonica one, then the camera's faults: noise, blur, JPEG.
std::string photograph(cairo_surface_t* surface, std::mt19937& rng, double noise, int quality) {
    // Flushing makes pending cairo drawing visible in the raw pixel buffer read below.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    PixPtr pix(pixCreate(w, h, 32));
    l_uint32* out = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    std::normal_distribution<double> grain(0.0, noise);
    auto clamp = [](double v) { return static_cast<l_int32>(std::clamp(v, 0.0, 255.0)); };
    for (int y = 0; y < h; ++y) {
        // Rows are stride bytes apart, which can exceed w * 4. Each RGB24 pixel is a native 32-bit
        // word with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<long>(y) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = row[x];
            // One draw is added to all three channels, so the grain changes brightness but not
            // hue. Each sum is clamped to 0 to 255.
            double shared = grain(rng); // sensor noise is mostly in brightness
            l_uint32 value;
            composeRGBPixel(clamp(((v >> 16) & 0xff) + shared), clamp(((v >> 8) & 0xff) + shared),
                            clamp((v & 0xff) + shared), &value);
            out[static_cast<long>(y) * wpl + x] = value;
        }
    }
    // Half-widths of 1 give a 3×3 box blur. If it returns null, the unblurred pix is encoded
    // instead.
    PixPtr blurred(pixBlockconv(pix.get(), 1, 1));
    l_uint8* bytes = nullptr;
    size_t size = 0;
    // The JPEG buffer is allocated by Leptonica, so it is copied into a std::string and released
    // with lept_free.
    if (pixWriteMemJpeg(&bytes, &size, blurred ? blurred.get() : pix.get(), quality, 0) != 0) {
        throw std::runtime_error("JPEG encoding failed");
    }
    std::string jpeg(reinterpret_cast<const char*>(bytes), size);
    lept_free(bytes);
    return jpeg;
}

// Lays `paper` on a darker table, turned by `degrees`.
SurfacePtr onTable(cairo_surface_t* paper, double degrees, std::mt19937& rng) {
    const int pw = cairo_image_surface_get_width(paper);
    const int ph = cairo_image_surface_get_height(paper);
    const int margin = pw / 10;
    const double radians = degrees * M_PI / 180.0;
    // Bounding box of the rotated paper plus a tenth of the paper width on each side. For a
    // 1000×2000 sheet at 5°, the width is 996 + 174 + 200 = 1370 and the height is 1992 + 87 + 200
    // = 2279. The cos term stays positive for the small angles passed here.
    const int w = static_cast<int>(pw * std::cos(radians) + ph * std::abs(std::sin(radians))) + 2 * margin;
    const int h = static_cast<int>(ph * std::cos(radians) + pw * std::abs(std::sin(radians))) + 2 * margin;
    SurfacePtr canvas(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    CairoPtr cr(cairo_create(canvas.get()));
    // The gradient runs from the top-left to the bottom-right corner, growing darker, and red
    // stays above green above blue for a warm tint.
    double shade = uniformReal(rng, 0.25, 0.5);
    cairo_pattern_t* table = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(table, 0, shade, shade * 0.9, shade * 0.8);
    cairo_pattern_add_color_stop_rgb(table, 1, shade * 0.7, shade * 0.65, shade * 0.6);
    cairo_set_source(cr.get(), table);
    cairo_paint(cr.get());
    cairo_pattern_destroy(table);
    // Moving to the canvas centre, rotating, then stepping back by half the paper size turns the
    // sheet about its own centre, so it sits centred inside the margin.
    cairo_translate(cr.get(), w / 2.0, h / 2.0);
    cairo_rotate(cr.get(), radians);
    cairo_translate(cr.get(), -pw / 2.0, -ph / 2.0);
    cairo_set_source_surface(cr.get(), paper, 0, 0);
    cairo_paint(cr.get());
    return canvas;
}

// ---- receipts -----------------------------------------------------------------

struct PrintedLine {
    // Starts at the left margin, or is centred across the paper when centred is set.
    std::string left;
    // Right-aligned at the right margin; left empty when the line has no amount.
    std::string right;
    bool centred = false;
};

struct Product {
    const char* name;
    // Inclusive price range in cents, drawn with uniform.
    int minCents;
    int maxCents;
};

// Each product list needs at least five entries, because receipt draws between 5 and min(15, size)
// distinct items.
const std::vector<Product> kGroceries{
    {"BANANAS", 59, 199},         {"WHOLE MILK 1GAL", 299, 499},  {"WHEAT BREAD", 249, 449},
    {"EGGS LARGE 12CT", 279, 599}, {"CHEDDAR CHEESE", 349, 699},  {"CHICKEN BREAST", 699, 1499},
    {"GALA APPLES", 199, 499},    {"ORANGE JUICE", 329, 599},     {"PENNE PASTA", 129, 249},
    {"TOMATO SAUCE", 159, 349},   {"COFFEE BEANS", 799, 1599},    {"GREEK YOGURT", 99, 599},
    {"JASMINE RICE", 399, 899},   {"OLIVE OIL", 699, 1399},       {"BUTTER UNSALTED", 349, 599},
    {"BABY SPINACH", 299, 449},   {"ROLLED OATS", 249, 549},      {"PAPER TOWELS", 599, 1299},
    {"DISH SOAP", 249, 449},      {"TOOTHPASTE", 199, 499},
};
const std::vector<Product> kDishes{
    {"Margherita Pizza", 1100, 1600}, {"Caesar Salad", 800, 1200},   {"Garlic Bread", 450, 700},
    {"Lemonade", 300, 450},           {"Iced Tea", 250, 400},         {"Tiramisu", 650, 900},
    {"Spaghetti Carbonara", 1300, 1800}, {"House Wine", 700, 1100},  {"Grilled Salmon", 1800, 2600},
    {"Mushroom Risotto", 1400, 1900}, {"Espresso", 250, 400},         {"Minestrone Soup", 600, 900},
    {"Chicken Wings", 900, 1400},     {"Sparkling Water", 250, 450},  {"Panna Cotta", 600, 850},
};
const std::vector<Product> kHardware{
    {"Wood Screws 1in", 399, 899},   {"Paint Roller", 599, 1299},   {"Duct Tape", 499, 899},
    {"LED Bulb 4pk", 799, 1599},     {"Claw Hammer", 1299, 2499},   {"Tape Measure", 899, 1799},
    {"Sandpaper Pack", 499, 999},    {"Work Gloves", 699, 1499},    {"Wall Anchors", 399, 799},
    {"Extension Cord", 1299, 2499},  {"Utility Knife", 599, 1199},  {"Cable Ties", 299, 699},
    {"Wood Glue", 399, 799},         {"Drill Bit Set", 1499, 2999}, {"Caulk White", 499, 899},
};

struct StoreLook {
    std::string name;
    std::vector<std::string> header; // lines under the name
    const std::vector<Product>* products;
    const char* fontFamily;
    // Prefix of the label returned for the report, such as "grocery/mono".
    const char* layout;
};

ReceiptPhoto receipt(std::mt19937& rng, int index) {
    // Kind 0 is a grocery receipt, 1 a restaurant receipt and 2 a shop receipt.
    const int kind = index % 3;
    // Indices 0 to 2 are mono, 3 to 5 proportional, 6 to 8 mono again, so any six consecutive
    // indices cover every kind with both font styles.
    const bool mono = (index / 3) % 2 == 0;
    // All three store names are drawn on every call, so rng advances by the same amount whatever
    // the kind.
    const std::vector<StoreLook> looks{
        {pick(rng, std::vector<std::string>{"FRESHWAY MARKET", "GREEN VALLEY GROCERY", "SUNRISE SUPERMARKET"}),
         {"1250 OAK STREET", "SPRINGFIELD, IL 62704", "TEL (217) 555-0142"}, &kGroceries, "", "grocery"},
        {pick(rng, std::vector<std::string>{"Luigi's Pizza Grill", "Blue Harbor Cafe", "Olive Tree Restaurant"}),
         {"88 Harbor Road", "Portland, OR 97201"}, &kDishes, "", "restaurant"},
        {pick(rng, std::vector<std::string>{"HARBOR HARDWARE SUPPLY", "NORTHSIDE HOME CENTER"}),
         {"Order receipt", "www.example-store.com"}, &kHardware, "", "shop"},
    };
    const StoreLook& look = looks[static_cast<std::size_t>(kind)];
    const char* family = mono ? "DejaVu Sans Mono" : (kind == 1 ? "DejaVu Serif" : "DejaVu Sans");

    ReceiptTruth truth;
    truth.store = look.name;
    const int y = uniform(rng, 2023, 2026);
    const int m = uniform(rng, 1, 12);
    // Days stop at 28, so every month gives a real date.
    const int d = uniform(rng, 1, 28);
    const int hour = uniform(rng, 7, 22);
    const int minute = uniform(rng, 0, 59);
    truth.date = iso(y, m, d);
    char hhmm[16];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", hour, minute);
    truth.time = hhmm;
    char clock[16];
    // Restaurants print a 12-hour clock while the truth keeps 24 hours: hour 12 prints "12:05 PM"
    // and hour 21 prints "9:05 PM".
    if (kind == 1) {
        std::snprintf(clock, sizeof clock, "%d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? "AM" : "PM");
    } else {
        std::snprintf(clock, sizeof clock, "%02d:%02d", hour, minute);
    }

    std::vector<PrintedLine> lines;
    lines.push_back({look.name, "", true});
    for (const auto& h : look.header) lines.push_back({h, "", true});
    // The date form follows index modulo 6 through printedDate.
    lines.push_back({printedDate(index, y, m, d) + "  " + clock, kind == 0 ? "REG 04" : ""});
    if (kind == 1) lines.push_back({"Table " + std::to_string(uniform(rng, 1, 30)) + "   Server: Ana", ""});
    lines.push_back({"", ""});

    // Items, some with a count, some followed by an instant saving.
    std::vector<Product> shelf = *look.products;
    // The products are shuffled once and the first count are taken, so no product appears twice on
    // a receipt.
    std::shuffle(shelf.begin(), shelf.end(), rng);
    const int count = uniform(rng, 5, std::min<int>(15, static_cast<int>(shelf.size())));
    std::int64_t subtotal = 0;
    for (int i = 0; i < count; ++i) {
        const Product& p = shelf[static_cast<std::size_t>(i)];
        const std::int64_t unit = uniform(rng, p.minCents, p.maxCents);
        // One item in five gets a quantity of 2 to 4.
        const int quantity = uniform(rng, 0, 4) == 0 ? uniform(rng, 2, 4) : 1;
        const std::int64_t total = unit * quantity;
        // Grocery receipts put the line total beside the name and the unit price on an indented
        // line below. The other kinds print "NAME 3 x 2.50" beside the total.
        if (quantity > 1 && kind == 0) {
            lines.push_back({p.name, money(total)});
            lines.push_back({"  " + std::to_string(quantity) + " @ " + money(unit), ""});
        } else if (quantity > 1) {
            lines.push_back({std::string(p.name) + " " + std::to_string(quantity) + " x " + money(unit), money(total)});
        } else {
            lines.push_back({p.name, money(total)});
        }
        truth.items.push_back({p.name, total});
        subtotal += total;
        // About one grocery item in six is followed by a saving, which is stored as its own
        // negative truth item.
        if (kind == 0 && uniform(rng, 0, 5) == 0) {
            // Capped at half the line total. For a 199-cent item and a draw of 150, the saving is
            // 99.
            const std::int64_t saving = std::min<std::int64_t>(total / 2, uniform(rng, 25, 200));
            lines.push_back({"INSTANT SAVINGS", money(-saving)});
            truth.items.push_back({"INSTANT SAVINGS", -saving});
            subtotal -= saving;
        }
    }
    lines.push_back({"", ""});
    const bool upper = kind != 1;
    lines.push_back({upper ? "SUBTOTAL" : "Subtotal", money(subtotal)});
    std::int64_t total = subtotal;
    if (kind != 0 && uniform(rng, 0, 1) == 0) {
        // The restaurant's 10% uses integer division, so a 4567 subtotal gives 456. The shop's
        // coupon is a flat 500 cents.
        const std::int64_t discount = kind == 1 ? subtotal / 10 : 500;
        lines.push_back({kind == 1 ? "Discount 10%" : "Coupon SAVE5", money(-discount)});
        truth.discountCents = discount;
        total -= discount;
    }
    // Two shop receipts in three add shipping.
    if (kind == 2 && uniform(rng, 0, 2) != 0) {
        const std::int64_t shipping = pick(rng, std::vector<std::int64_t>{499, 599, 899});
        lines.push_back({"Shipping", money(shipping)});
        truth.shippingCents = shipping;
        total += shipping;
    }
    // Tax is charged on the amount after discount and shipping, rounded to the nearest cent. For
    // 4111, 298.0475 becomes 298.
    const std::int64_t tax = static_cast<std::int64_t>(std::llround(static_cast<double>(total) * 0.0725));
    lines.push_back({kind == 2 ? "Sales Tax 7.25%" : (upper ? "TAX" : "Tax"), money(tax)});
    truth.taxCents = tax;
    total += tax;
    truth.totalCents = total;
    lines.push_back({upper ? "TOTAL" : "Total", money(total)});
    // The payment line repeats the total.
    lines.push_back({kind == 1 ? "Visa ****1234" : "VISA", money(total)});
    lines.push_back({"", ""});
    lines.push_back({kind == 1 ? "Thank you!" : "THANK YOU FOR SHOPPING", "", true});

    // Paper: letters about 28-34 pixels high whatever the photo's width.
    const int width = uniform(rng, 1000, 1800);
    // An example: a 1200-pixel-wide mono receipt gets a 50-unit font and 67.5-pixel lines.
    const double size = width / (mono ? 24.0 : 22.0);
    const double lineHeight = size * 1.35;
    // Three spare lines cover the 1.5-line top margin and space below the last line. For 25 lines
    // at 67.5, the height is 1890.
    const int height = static_cast<int>(lineHeight * (static_cast<double>(lines.size()) + 3));
    SurfacePtr paper(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    {
        CairoPtr cr(cairo_create(paper.get()));
        cairo_set_source_rgb(cr.get(), 0.98, 0.97, 0.94);
        cairo_paint(cr.get());
        cairo_set_source_rgb(cr.get(), 0.12, 0.12, 0.14);
        FontPtr f = font(family, size);
        const double margin = width * 0.06;
        double top = lineHeight * 1.5;
        for (const auto& line : lines) {
            if (line.centred) {
                // Centred lines draw only their left text. The width is measured first so x =
                // (width - w) / 2.
                double w = textWidth(cr.get(), f.get(), line.left);
                drawText(cr.get(), f.get(), (width - w) / 2, top, line.left);
            } else {
                drawText(cr.get(), f.get(), margin, top, line.left);
                // The x argument is ignored here; the amount ends at the right margin, 6% of the
                // width in from the edge.
                if (!line.right.empty()) drawText(cr.get(), f.get(), 0, top, line.right, width - margin);
            }
            top += lineHeight;
        }
    }
    // The lean is 1 to 6 degrees, tipped either way at random.
    const double lean = uniformReal(rng, 1.0, 6.0) * (uniform(rng, 0, 1) == 0 ? -1 : 1);
    SurfacePtr photo = onTable(paper.get(), lean, rng);
    return ReceiptPhoto{photograph(photo.get(), rng, 9.0, 85), std::move(truth),
                        std::string(look.layout) + (mono ? "/mono" : "/proportional")};
}

// ---- statements -----------------------------------------------------------------

enum class AmountStyle { DebitCreditColumns, SignedAmount, CreditMarks };

// Amount in cents, always positive; income decides whether it adds to or subtracts from the
// balance.
struct StatementRowDraft {
    int month;
    int day;
    std::string description;
    std::int64_t cents;
    bool income;
};

struct StatementDraft {
    AmountStyle style;
    // Holds the raw index; rowDate takes it modulo 4.
    int dateForm;
    int year;
    // Rows whose month is below this belong to the following year.
    int startMonth;
    std::int64_t opening;
    // One inner vector per page, in date order across pages.
    std::vector<std::vector<StatementRowDraft>> pages;
    std::string bank;
};

struct Payee {
    const char* text;
    bool income;
    int minCents;
    int maxCents;
};

// Each payee has a fixed income or expense direction and an inclusive cents range.
const std::vector<Payee> kPayees{
    {"GROCERY OUTLET 123", false, 1500, 12000}, {"SHELL OIL 5744", false, 2500, 7000},
    {"PAYROLL ACME CORP", true, 180000, 320000}, {"NETFLIX.COM", false, 1549, 2299},
    {"TRANSFER TO SAVINGS", false, 10000, 50000}, {"REFUND ONLINE STORE", true, 1500, 9000},
    {"CITY WATER UTILITY", false, 3000, 9000},   {"STARBUCKS STORE 1123", false, 450, 1800},
    {"ATM WITHDRAWAL", false, 2000, 20000},      {"MOBILE DEPOSIT", true, 5000, 60000},
    {"PIZZA PALACE", false, 1800, 4500},         {"ELECTRIC COMPANY", false, 6000, 18000},
    {"PHARMACY PLUS", false, 800, 5000},         {"GYM MEMBERSHIP", false, 2999, 5999},
    {"INTEREST PAID", true, 12, 900},            {"BOOKSHOP DOWNTOWN", false, 1200, 6000},
    {"TRANSFER FROM J SMITH", true, 2000, 40000}, {"HOME INSURANCE CO", false, 8000, 20000},
};

std::string rowDate(const StatementDraft& s, int month, int day) {
    char buf[32];
    // Rows with a month at or after the start month fall in s.year, and earlier ones fall in the
    // next year. With 1 to 3 pages of at most 18 rows, advancing at most 2 days each, a statement
    // spans under five months, so this test never mistakes a year.
    int year = month >= s.startMonth ? s.year : s.year + 1;
    switch (s.dateForm % 4) {
    case 0: std::snprintf(buf, sizeof buf, "%02d/%02d", month, day); break;
    case 1: std::snprintf(buf, sizeof buf, "%s %02d", kMonths[static_cast<std::size_t>(month - 1)], day); break;
    case 2: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day); break;
    default: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", month, day, year); break;
    }
    return buf;
}

StatementDraft draftStatement(std::mt19937& rng, int index, int pages) {
    StatementDraft s;
    // Cycles through the three AmountStyle values by index.
    s.style = static_cast<AmountStyle>(index % 3);
    s.dateForm = index;
    s.year = uniform(rng, 2023, 2025);
    // Every fourth statement runs across the new year.
    s.startMonth = index % 4 == 3 ? 12 : uniform(rng, 1, 11);
    s.opening = uniform(rng, 50000, 400000);
    s.bank = pick(rng, std::vector<std::string>{"NORTHSTAR BANK", "RIVERSIDE CREDIT UNION", "SUMMIT SAVINGS BANK"});
    int month = s.startMonth;
    // The first row falls on day 1 to 3 of the start month.
    int day = uniform(rng, 1, 3);
    for (int p = 0; p < pages; ++p) {
        std::vector<StatementRowDraft> rows;
        const int count = uniform(rng, 12, 18);
        for (int i = 0; i < count; ++i) {
            const Payee& payee = pick(rng, kPayees);
            rows.push_back({month, day, payee.text, uniform(rng, payee.minCents, payee.maxCents), payee.income});
            // Steps of 0 give several rows on the same day.
            day += uniform(rng, 0, 2);
            // Past day 28, dates jump to the 1st of the next month, and month % 12 + 1 turns 12
            // into 1. Days therefore stay within 1 to 28.
            if (day > 28) {
                day = 1;
                month = month % 12 + 1;
            }
        }
        s.pages.push_back(std::move(rows));
    }
    return s;
}

// Flattens the first `pages` pages into truth rows with ISO dates, using the same year rule as
// rowDate.
std::vector<TruthRow> truthOf(const StatementDraft& s, std::size_t pages) {
    std::vector<TruthRow> out;
    for (std::size_t p = 0; p < pages; ++p) {
        for (const auto& r : s.pages[p]) {
            int year = r.month >= s.startMonth ? s.year : s.year + 1;
            out.push_back({iso(year, r.month, r.day), r.description, r.cents, r.income});
        }
    }
    return out;
}

// One page in points (612 × 792); `balance` runs on across pages.
void drawStatementPage(cairo_t* cr, const StatementDraft& s, std::size_t page, std::int64_t& balance) {
    // The page is repainted white first, so the same routine serves both the PDF stream and the
    // scanned image.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.1);
    FontPtr title = font("DejaVu Sans Bold", 16);
    FontPtr body = font("DejaVu Sans", 9);
    FontPtr bold = font("DejaVu Sans Bold", 9);
    // The period ends on the 28th of the month of the last row, in the year given by the same
    // start-month rule.
    const int endMonth = s.pages.back().back().month;
    const int endYear = endMonth >= s.startMonth ? s.year : s.year + 1;
    drawText(cr, title.get(), 50, 40, s.bank);
    drawText(cr, body.get(), 50, 66, "Account statement   Account number ****4821");
    char period[96];
    std::snprintf(period, sizeof period, "Statement period: %s 1, %d to %s 28, %d", kMonths[static_cast<std::size_t>(s.startMonth - 1)],
                  s.year, kMonths[static_cast<std::size_t>(endMonth - 1)], endYear);
    drawText(cr, body.get(), 50, 80, period);
    char pageText[32];
    std::snprintf(pageText, sizeof pageText, "Page %zu of %zu", page + 1, s.pages.size());
    // The page counter is right-aligned at the same edge as the Balance column.
    drawText(cr, body.get(), 0, 80, pageText, 562);

    // Columns: date, description, then amounts right-aligned at these edges.
    const double debitRight = 390, creditRight = 470, balanceRight = 562;
    // Coordinates are in points from the top-left corner; the header row sits at 112 with a rule
    // 14 points below it.
    double y = 112;
    drawText(cr, bold.get(), 50, y, "Date");
    drawText(cr, bold.get(), 120, y, "Description");
    switch (s.style) {
    case AmountStyle::DebitCreditColumns:
        drawText(cr, bold.get(), 0, y, "Debit", debitRight);
        drawText(cr, bold.get(), 0, y, "Credit", creditRight);
        break;
    case AmountStyle::SignedAmount:
    case AmountStyle::CreditMarks:
        drawText(cr, bold.get(), 0, y, "Amount", creditRight);
        break;
    }
    drawText(cr, bold.get(), 0, y, "Balance", balanceRight);
    cairo_set_line_width(cr, 0.6);
    cairo_move_to(cr, 50, y + 14);
    cairo_line_to(cr, 562, y + 14);
    cairo_stroke(cr);
    y += 22;
    const double rowHeight = 16;
    // Only the first page opens with the opening balance, dated the 1st of the start month.
    if (page == 0) {
        drawText(cr, body.get(), 50, y, rowDate(s, s.startMonth, 1));
        drawText(cr, body.get(), 120, y, "Opening balance");
        drawText(cr, body.get(), 0, y, groupedMoney(balance), balanceRight);
        y += rowHeight;
    }
    for (const auto& r : s.pages[page]) {
        // The balance is updated before it is drawn, so each row shows the balance after that row.
        // Because balance is a reference, pages must be drawn in order.
        balance += r.income ? r.cents : -r.cents;
        drawText(cr, body.get(), 50, y, rowDate(s, r.month, r.day));
        drawText(cr, body.get(), 120, y, r.description);
        switch (s.style) {
        case AmountStyle::DebitCreditColumns:
            drawText(cr, body.get(), 0, y, groupedMoney(r.cents), r.income ? creditRight : debitRight);
            break;
        case AmountStyle::SignedAmount:
            drawText(cr, body.get(), 0, y, (r.income ? "" : "-") + groupedMoney(r.cents), creditRight);
            break;
        case AmountStyle::CreditMarks:
            // Income rows end 16 points further right, so " CR" hangs past the column edge and the
            // digits end near the same edge as expense amounts.
            drawText(cr, body.get(), 0, y, groupedMoney(r.cents) + (r.income ? " CR" : ""), creditRight + (r.income ? 16 : 0));
            break;
        }
        drawText(cr, body.get(), 0, y, groupedMoney(balance), balanceRight);
        y += rowHeight;
    }
    // Only the last page gets the closing balance, 6 points below the final row.
    if (page + 1 == s.pages.size()) {
        y += 6;
        drawText(cr, bold.get(), 120, y, "Closing balance");
        drawText(cr, bold.get(), 0, y, groupedMoney(balance), balanceRight);
    }
    drawText(cr, body.get(), 50, 760, "Questions? Call 1-800-555-0199 or visit your nearest branch.");
}

// Cairo write callback: closure is the std::string that collects the PDF bytes. It reports success
// on every call.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

const char* styleName(AmountStyle style) {
    switch (style) {
    case AmountStyle::DebitCreditColumns: return "debit/credit columns";
    case AmountStyle::SignedAmount: return "signed amount";
    case AmountStyle::CreditMarks: return "CR marks";
    }
    // Reached only for a value outside the enum.
    return "";
}

} // namespace

// The index picks the kind, font and date form, and rng supplies everything else.
ReceiptPhoto makeReceiptPhoto(std::mt19937& rng, int index) { return receipt(rng, index); }

StatementFile makeStatementPdf(std::mt19937& rng, int index, int pages) {
    StatementDraft s = draftStatement(rng, index, pages);
    StatementFile file;
    {
        // 612×792 points is a US Letter page. Cairo passes each chunk of PDF output to
        // appendToString, which appends it to file.bytes.
        SurfacePtr surface(cairo_pdf_surface_create_for_stream(appendToString, &file.bytes, 612, 792));
        CairoPtr cr(cairo_create(surface.get()));
        std::int64_t balance = s.opening;
        for (std::size_t p = 0; p < s.pages.size(); ++p) {
            drawStatementPage(cr.get(), s, p, balance);
            cairo_show_page(cr.get());
        }
        // The context is released first, then the surface is finished so cairo writes out the rest
        // of the PDF before file.bytes is read.
        cr.reset();
        cairo_surface_finish(surface.get());
    }
    file.mimeType = "application/pdf";
    // Truth for every drafted page, in drawing order.
    file.rows = truthOf(s, s.pages.size());
    // Uses the requested page count, which matches s.pages.size() because draftStatement makes
    // exactly that many pages.
    file.layout = std::string("pdf, ") + std::to_string(pages) + " p, " + styleName(s.style);
    return file;
}

std::string makeBlankPdf() {
    std::string bytes;
    {
        SurfacePtr surface(cairo_pdf_surface_create_for_stream(appendToString, &bytes, 612, 792));
        CairoPtr cr(cairo_create(surface.get()));
        // Showing a page with nothing drawn yields one empty page.
        cairo_show_page(cr.get());
        cr.reset();
        cairo_surface_finish(surface.get());
    }
    return bytes;
}

StatementFile makeScannedStatement(std::mt19937& rng, int index) {
    StatementDraft s = draftStatement(rng, index, 1);
    // 200 pixels per inch over 72 points per inch makes the page 1700 by 2200 pixels. cairo_scale
    // lets drawStatementPage keep working in points.
    const double scale = 200.0 / 72.0;
    SurfacePtr page(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(612 * scale), static_cast<int>(792 * scale)));
    {
        CairoPtr cr(cairo_create(page.get()));
        cairo_scale(cr.get(), scale, scale);
        std::int64_t balance = s.opening;
        // With a one-page draft, page 0 is also the last page, so it carries both the opening and
        // the closing balance.
        drawStatementPage(cr.get(), s, 0, balance);
    }
    // Scans lean less than receipt photos, 0.3 to 2 degrees, and photograph adds less grain below
    // (7 against 9).
    const double lean = uniformReal(rng, 0.3, 2.0) * (uniform(rng, 0, 1) == 0 ? -1 : 1);
    SurfacePtr scan = onTable(page.get(), lean, rng);
    StatementFile file;
    file.bytes = photograph(scan.get(), rng, 7.0, 85);
    file.mimeType = "image/jpeg";
    file.rows = truthOf(s, 1);
    file.layout = std::string("scan, ") + styleName(s.style);
    return file;
}

} // namespace quavel::server::offline::corpus
